/*
 * Parses a WAV file chunk by chunk from the RIFF header on, keeping every chunk id, the format
 * fields and the data as 32-bit floats. It also writes 16-bit sine tones through JUCE's WAV
 * writer, for tests to read back.
 */
#include "WavTestFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

WavTestFile::Contents WavTestFile::read (const juce::File& file)
{
    Contents contents;
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return contents;

    juce::MemoryInputStream in (bytes, false);

    char riff[4], wave[4];
    in.read (riff, 4);
    const auto riffSize = (juce::uint32) in.readInt();
    in.read (wave, 4);

    // The RIFF size leaves out its own 8 bytes of id and size, so it must equal the file length
    // minus 8. Any mismatch returns a result whose valid flag is still false.
    if (juce::String (riff, 4) != "RIFF" || juce::String (wave, 4) != "WAVE" || riffSize + 8 != bytes.getSize())
        return contents;

    bool haveFormat = false, haveData = false;

    while (in.getNumBytesRemaining() >= 8)
    {
        char id[4];
        in.read (id, 4);
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        const juce::String chunkId (id, 4);
        contents.chunkIds.add (chunkId);

        // A chunk that claims more bytes than the file has left stops the walk, with valid still
        // false; its id has already been recorded.
        if (start + size > (juce::int64) bytes.getSize())
            return contents;

        if (chunkId == "fmt ")
        {
            contents.formatTag = (juce::uint16) in.readShort();
            contents.numChannels = in.readShort();
            contents.sampleRate = in.readInt();
            in.readInt();     // bytes per second
            in.readShort();   // block align
            contents.bitsPerSample = in.readShort();

            // Extensible headers add an extension size, valid bits and a channel mask after the 16
            // base bytes. The tag read next is the start of the subformat, and it is read only
            // when the chunk is at least 26 bytes long.
            if (contents.formatTag == 0xFFFE && size >= 26)
            {
                in.readShort();   // extension size
                in.readShort();   // valid bits
                in.readInt();     // channel mask
                contents.subFormatTag = (juce::uint16) in.readShort();
            }

            haveFormat = true;
        }
        else if (chunkId == "data")
        {
            contents.samples.resize ((size_t) size / sizeof (float));

            if (! contents.samples.empty())
                in.read (contents.samples.data(), (int) (contents.samples.size() * sizeof (float)));
            haveData = true;
        }

        // Seeking from the chunk start, not from the read position, skips any fields that were not
        // read. Chunks are padded to an even length, so a 9-byte chunk advances 10.
        in.setPosition (start + size + (size & 1));
    }

    contents.valid = haveFormat && haveData;
    return contents;
}

bool WavTestFile::writeTone (const juce::File& file, double sampleRate, int numChannels, double frequency, double seconds)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // Once the writer exists it owns the stream and deletes it, so ownership is given up here. If
    // creation failed, the unique_ptr still frees the stream.
    stream.release();

    const auto numFrames = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> tone (numChannels, numFrames);

    for (int i = 0; i < numFrames; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    return writer->writeFromAudioSampleBuffer (tone, 0, numFrames);
}
