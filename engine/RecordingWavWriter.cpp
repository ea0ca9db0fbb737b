#include "RecordingWavWriter.h"

#include <FileMover.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int streamBufferSize = 16384;
    constexpr int framesPerWrite = 32768;
    constexpr int bitsPerSample = 32;   // JUCE's WAV writer stores 32 bits as IEEE float
}

juce::Result RecordingWavWriter::write (const RecordingBuffer& recording, juce::int64 startFrame, juce::int64 endFrame,
                                        double sampleRate, const juce::File& target)
{
    if (sampleRate <= 0.0)
        return juce::Result::fail ("The audio device has no sample rate yet.");

    if (startFrame < 0 || endFrame < startFrame || endFrame > recording.getNumFrames())
        return juce::Result::fail ("The range to save lies outside the recording.");

    if (! target.getParentDirectory().isDirectory())
        return juce::Result::fail ("The folder " + target.getParentDirectory().getFullPathName() + " does not exist.");

    if (target.isDirectory())
        return juce::Result::fail (target.getFullPathName() + " is a folder.");

    // An existing file is replaced because the caller chose its name to replace it; a name that
    // was free now is one nobody else may take meanwhile: a file that appears under it (another
    // program's, or another save's) is kept and this write fails.
    const auto replacing = target.exists();

    removeStaleTemporaryFiles (target.getParentDirectory());

    const auto temporary = temporaryFileFor (target);

    auto result = writeFrames (recording, startFrame, endFrame - startFrame, sampleRate, temporary);

    if (result.wasOk())
        result = check (temporary, recording.getNumChannels(), endFrame - startFrame, sampleRate);

    if (result.wasOk())
        result = syncToDisk (temporary);

    if (result.wasOk())
        result = moveIntoPlace (temporary, target, replacing);

    if (result.failed())
        temporary.deleteFile();

    return result;
}

juce::Result RecordingWavWriter::moveIntoPlace (const juce::File& temporary, const juce::File& target, bool replacing)
{
    const auto reason = replacing ? (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0 ? 0 : errno)
                                  : FileMover::moveWithoutReplacing (temporary, target);

    if (reason == 0)
        return juce::Result::ok();

    return juce::Result::fail ("The file could not be moved into place: "
                               + (reason == EEXIST ? "another file named " + target.getFileName() + " was created meanwhile."
                                                   : juce::String (std::strerror (reason))));
}

// ".<target name>.<process id>.<random>" + temporarySuffix, beside the target.
juce::File RecordingWavWriter::temporaryFileFor (const juce::File& target)
{
    const auto stem = "." + target.getFileName() + "." + juce::String (getpid()) + ".";

    for (;;)
    {
        const auto candidate = target.getSiblingFile (stem + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + temporarySuffix);

        if (! candidate.exists())
            return candidate;
    }
}

void RecordingWavWriter::removeStaleTemporaryFiles (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String (".*") + temporarySuffix))
    {
        // The process id is the second-last field; a file of ours whose writer is gone is stale.
        const auto fields = juce::StringArray::fromTokens (file.getFileNameWithoutExtension(), ".", "");
        const auto pidField = fields[fields.size() - 2];
        const auto pid = pidField.getIntValue();

        if (pidField.containsOnly ("0123456789") && pid > 0 && pid != getpid() && kill (pid, 0) != 0 && errno == ESRCH)
            file.deleteFile();
    }
}

juce::Result RecordingWavWriter::writeFrames (const RecordingBuffer& recording, juce::int64 startFrame, juce::int64 numFrames,
                                              double sampleRate, const juce::File& file)
{
    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferSize);

    if (stream->failedToOpen())
        return juce::Result::fail ("The file could not be created: " + stream->getStatus().getErrorMessage());

    const auto numChannels = recording.getNumChannels();
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate,
                                                                                             juce::AudioChannelSet::canonicalChannelSet (numChannels),
                                                                                             bitsPerSample, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("No WAV writer could be made for this recording.");

    stream.release();   // the writer owns it now

    juce::AudioBuffer<float> block (numChannels, (int) juce::jmin ((juce::int64) framesPerWrite, juce::jmax ((juce::int64) 1, numFrames)));

    for (juce::int64 done = 0; done < numFrames;)
    {
        const auto count = (int) juce::jmin ((juce::int64) block.getNumSamples(), numFrames - done);
        recording.read (block, 0, startFrame + done, count);

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return juce::Result::fail ("Writing the audio failed. The disk may be full.");

        done += count;
    }

    writer.reset();   // completes the header and closes the file
    return juce::Result::ok();
}

// The bytes reach the disk before the rename makes them the sample, so a crash in between leaves
// the old file or the whole new one, never an empty one under the sample's name.
juce::Result RecordingWavWriter::syncToDisk (const juce::File& file)
{
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    const auto synced = descriptor >= 0 && fsync (descriptor) == 0;
    const auto error = errno;

    if (descriptor >= 0)
        close (descriptor);

    return synced ? juce::Result::ok() : juce::Result::fail ("The file could not be written to the disk: " + juce::String (std::strerror (error)));
}

// The file as closed must be what was meant: a WAV of the right shape whose RIFF size matches
// the bytes on disk (a flush that failed when the file was closed shows up here).
juce::Result RecordingWavWriter::check (const juce::File& file, int numChannels, juce::int64 numFrames, double sampleRate)
{
    const auto failure = juce::Result::fail ("The written file is incomplete. The disk may be full.");

    juce::FileInputStream in (file);

    if (in.failedToOpen() || in.readInt() != (int) juce::ByteOrder::littleEndianInt ("RIFF")
        || (juce::int64) (juce::uint32) in.readInt() + 8 != file.getSize())
        return failure;

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr || (int) reader->numChannels != numChannels || reader->lengthInSamples != numFrames
        || juce::roundToInt (reader->sampleRate) != juce::roundToInt (sampleRate) || ! reader->usesFloatingPointData || reader->bitsPerSample != bitsPerSample)
        return failure;

    return juce::Result::ok();
}
