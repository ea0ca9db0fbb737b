/*
 * Tests RecordingWavWriter::write, which saves a range of frames from a RecordingBuffer as a WAV
 * file. Each test records valueAt frames, saves them and inspects the folder, parsing the file
 * with WavTestFile where its content matters. Apart from content and format, the tests cover what
 * happens at the target name. A second save replaces the file, while a file created at the name
 * during a save is kept and the save fails. A failed write leaves the earlier file as it was. A
 * temporary file ending in temporarySuffix stays only when its writer was killed; the next write
 * removes it, but keeps one named with a running process's id.
 */
#include "RecordingWavWriter.h"
#include "WavTestFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Channel ch of frame k carries (k + 1) / 2^20 with the sign of the channel, distinct per frame.
    float valueAt (juce::int64 frame, int channel) { return (channel == 0 ? 1.0f : -1.0f) * (float) (frame + 1) / 1048576.0f; }

    // Prepares room for every frame, then appends 1000 frames at a time with a shorter last block;
    // 4800 frames, for example, make four full blocks and one of 800.
    void record (RecordingBuffer& recording, juce::int64 numFrames)
    {
        recording.prepareRoom (numFrames);
        juce::AudioBuffer<float> block (recording.getNumChannels(), 1000);

        for (juce::int64 done = 0; done < numFrames; done += 1000)
        {
            const auto count = (int) juce::jmin ((juce::int64) 1000, numFrames - done);

            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < count; ++i)
                    block.setSample (ch, i, valueAt (done + i, ch));

            ASSERT_TRUE (recording.append (block, count));
        }
    }

    // The first recorded frames go into the buffer, and start to end is the range saved, with end
    // excluded.
    struct RangeCase
    {
        int numChannels;
        double sampleRate;
        juce::int64 recorded, start, end;
    };

    class WavContent : public ::testing::TestWithParam<RangeCase>
    {};

    // A fresh folder, and a stereo recording to save into it.
    struct FolderAndRecording
    {
        // Members are initialized in declaration order, so folder and frames are set before the
        // body creates the directory and records into recording.
        explicit FolderAndRecording (juce::int64 numFrames) : frames (numFrames)
        {
            EXPECT_TRUE (folder.createDirectory());
            record (recording, frames);
        }

        juce::TemporaryFile folderHolder;
        const juce::File folder = folderHolder.getFile();
        const juce::int64 frames;
        RecordingBuffer recording { 2 };
    };

    // Names of the files directly inside folder; the tests compare these lists to prove nothing
    // extra was left.
    juce::StringArray filesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());

        return names;
    }
}

// The file holds exactly the range's frames, 32-bit float, at the rate and channel count given.
TEST_P (WavContent, HoldsExactlyTheRange)
{
    const auto c = GetParam();
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("take.wav");

    RecordingBuffer recording (c.numChannels);
    record (recording, c.recorded);

    ASSERT_TRUE (RecordingWavWriter::write (recording, c.start, c.end, c.sampleRate, target).wasOk());

    const auto wav = WavTestFile::read (target);
    ASSERT_TRUE (wav.valid);
    // Format tag 3 is IEEE float; a WAVE_FORMAT_EXTENSIBLE header (0xFFFE) carries that value in
    // its sub-format instead.
    EXPECT_TRUE (wav.formatTag == 3 || (wav.formatTag == 0xFFFE && wav.subFormatTag == 3)) << wav.formatTag;
    EXPECT_EQ (wav.bitsPerSample, 32);
    EXPECT_EQ (wav.numChannels, c.numChannels);
    EXPECT_EQ (wav.sampleRate, (int) c.sampleRate);
    // The sample count is the range length times the channels, so stereo frames 25000 to 75000
    // give 100000 interleaved samples.
    ASSERT_EQ ((juce::int64) wav.samples.size(), (c.end - c.start) * c.numChannels);

    for (juce::int64 i = 0; i < c.end - c.start; ++i)
        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_EQ (wav.samples[(size_t) (i * c.numChannels + ch)], valueAt (c.start + i, ch)) << "frame " << c.start + i;

    EXPECT_EQ (filesIn (folder.getFile()), juce::StringArray ("take.wav")) << "no temporary file is left";
}

// The cases are the whole recording, its second half, a middle range, a mono tail that crosses
// frame 65536, and an empty range where start equals end.
INSTANTIATE_TEST_SUITE_P (Ranges, WavContent,
                          ::testing::Values (RangeCase { 2, 48000.0, 144000, 0, 144000 },
                                             RangeCase { 2, 44100.0, 100000, 50000, 100000 },
                                             RangeCase { 2, 44100.0, 100000, 25000, 75000 },
                                             RangeCase { 1, 96000.0, 70000, 65000, 70000 },
                                             RangeCase { 2, 48000.0, 5000, 2500, 2500 }));

TEST (RecordingWavWriter, SavingTwiceReplacesTheFile)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("twice.wav");

    RecordingBuffer recording (2);
    record (recording, 48000);

    ASSERT_TRUE (RecordingWavWriter::write (recording, 0, 48000, 48000.0, target).wasOk());
    const auto firstSize = target.getSize();
    // The second save holds 1000 stereo frames (2000 samples), so a smaller file shows that the
    // first file was replaced, not partly overwritten.
    ASSERT_TRUE (RecordingWavWriter::write (recording, 0, 1000, 48000.0, target).wasOk());

    EXPECT_LT (target.getSize(), firstSize);
    EXPECT_EQ (WavTestFile::read (target).samples.size(), (size_t) 2000);
}

// A file that appears under a name that was free when the save began (another program, or another
// save, writing there meanwhile) is kept: the save fails with a reason and leaves nothing behind.
TEST (RecordingWavWriter, AFileCreatedAtTheNameMeanwhileIsKept)
{
    // Thirty seconds of stereo, so the save is likely still running when the other file is made.
    const FolderAndRecording setup (48000 * 30);
    const auto& folder = setup.folder;
    const auto& recording = setup.recording;
    const auto frames = setup.frames;
    const std::string theirs = "another program's sample";

    // The other file is made as soon as the save's temporary file shows that it is under way; a
    // save that finished before that proves nothing and is tried again under a new name.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Each attempt uses a new name, since an earlier attempt may already have saved under its
        // own.
        const auto target = folder.getChildFile ("taken" + juce::String (attempt) + ".wav");
        auto result = juce::Result::ok();
        std::atomic<bool> finished { false };

        std::thread saving ([&]
        {
            result = RecordingWavWriter::write (recording, 0, frames, 48000.0, target);
            finished = true;
        });

        const auto temporaryFiles = [&folder]
        {
            return folder.getNumberOfChildFiles (juce::File::findFiles, juce::String ("*") + RecordingWavWriter::temporarySuffix);
        };

        // Waits until a temporary file appears in the folder or the save ends.
        while (temporaryFiles() == 0 && ! finished.load())
            std::this_thread::yield();

        // O_CREAT with O_EXCL creates the file only if nothing exists at the name yet. If the save
        // has already put its file there, open fails and the loop tries again.
        const auto descriptor = open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor >= 0)
        {
            EXPECT_EQ (::write (descriptor, theirs.data(), theirs.size()), (ssize_t) theirs.size());
            close (descriptor);
        }

        saving.join();

        if (descriptor < 0)
            continue;

        // The save must fail with a message naming the target, keep the other program's bytes, and
        // leave no temporary file.
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (target.getFileName())) << result.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString().toStdString(), theirs);
        EXPECT_EQ (temporaryFiles(), 0) << "no temporary file is left";
        return;
    }

    FAIL() << "every save finished before the other file could be made";
}

namespace
{
    struct FailureCase
    {
        const char* name;
        // Builds the target path inside the test folder, creating whatever the case needs there
        // first.
        std::function<juce::File (const juce::File& folder)> target;
    };

    class WavWriteFailure : public ::testing::TestWithParam<FailureCase>
    {};
}

TEST_P (WavWriteFailure, FailsWithAReasonAndLeavesNoFile)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = GetParam().target (folder.getFile());

    RecordingBuffer recording (2);
    record (recording, 4800);
    // Taken after the target is built, so a folder made by the case already counts as present.
    const auto before = filesIn (folder.getFile());

    const auto result = RecordingWavWriter::write (recording, 0, 4800, 48000.0, target);

    EXPECT_TRUE (result.failed());
    EXPECT_FALSE (result.getErrorMessage().isEmpty());
    EXPECT_EQ (filesIn (folder.getFile()), before);
}

INSTANTIATE_TEST_SUITE_P (Targets, WavWriteFailure,
                          ::testing::Values (FailureCase { "MissingFolder", [] (const juce::File& f) { return f.getChildFile ("missing/take.wav"); } },
                                             FailureCase { "TargetIsAFolder", [] (const juce::File& f)
{
    // A directory sits at the target name, so no file can take its place.
    f.getChildFile ("dir.wav").createDirectory();
    return f.getChildFile ("dir.wav");
} }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A write that runs out of space (the file-size limit stands in for a full disk) leaves the
// file that was there untouched, and no temporary file behind.
TEST (RecordingWavWriter, AFailedWriteKeepsTheExistingFile)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = folder.getFile().getChildFile ("keep.wav");
    ASSERT_TRUE (target.replaceWithText ("the earlier sample"));

    RecordingBuffer recording (2);
    record (recording, 48000 * 2);

    // Under RLIMIT_FSIZE, a write past the limit raises SIGXFSZ, which ends the process by
    // default. With the signal ignored, the write fails with EFBIG instead.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // 64 KiB, well below the 768000 bytes that 96000 stereo float frames need.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto result = RecordingWavWriter::write (recording, 0, 48000 * 2, 48000.0, target);

    // Restored before any expectation, so the limit never outlives this test.
    setrlimit (RLIMIT_FSIZE, &previous);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (target.loadFileAsString(), "the earlier sample");
    EXPECT_EQ (filesIn (folder.getFile()), juce::StringArray ("keep.wav"));
}

// A writer killed half-way leaves its temporary file behind. That file is not a sample (it does
// not end in ".wav") and the next write into the folder removes it; a temporary file of a writer
// that still runs stays.
TEST (RecordingWavWriter, AKilledWritersTemporaryFileGoesWithTheNextWrite)
{
    // Two minutes of stereo, so the child's save is likely still running when it is killed.
    const FolderAndRecording setup (48000 * 120);
    const auto& folder = setup.folder;
    const auto& recording = setup.recording;
    const auto frames = setup.frames;

    // The child saves its own copy of the recording and leaves through _exit, which skips atexit
    // handlers and the test framework's teardown.
    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        RecordingWavWriter::write (recording, 0, frames, 48000.0, folder.getChildFile ("killed.wav"));
        _exit (0);
    }

    const auto partials = [&folder]
    {
        return folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + RecordingWavWriter::temporarySuffix);
    };

    // Waits up to 20 seconds for the child's temporary file to appear.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    while (partials().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (1);

    // SIGKILL lets the writer run no cleanup, and waitpid reaps the child, so its process is gone
    // before the next write.
    kill (child, SIGKILL);
    int status = 0;
    waitpid (child, &status, 0);

    ASSERT_EQ (partials().size(), 1) << "the killed writer's temporary file is left";
    ASSERT_FALSE (folder.getChildFile ("killed.wav").exists()) << "killed before it finished";
    EXPECT_TRUE (partials()[0].getFileName().startsWith (".killed.wav."));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 0) << "not counted as a sample";

    // A live writer's file (this process's) stays.
    const auto live = folder.getChildFile (".other.wav." + juce::String (getpid()) + ".1234" + RecordingWavWriter::temporarySuffix);
    // Named like a temporary file of this process, which is still running, so the next write must
    // leave it in place.
    ASSERT_TRUE (live.create());

    ASSERT_TRUE (RecordingWavWriter::write (recording, 0, 1000, 48000.0, folder.getChildFile ("next.wav")).wasOk());

    auto left = filesIn (folder);
    // Sorted so the result does not depend on directory order; the live file's leading dot sorts
    // before next.wav.
    left.sort (false);
    EXPECT_EQ (left.joinIntoString ("|"), live.getFileName() + "|next.wav") << "the stale file is gone";
}
