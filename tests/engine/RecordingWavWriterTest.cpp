#include "RecordingWavWriter.h"
#include "WavTestFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
    // Channel ch of frame k carries (k + 1) / 2^20 with the sign of the channel, distinct per frame.
    float valueAt (juce::int64 frame, int channel)    { return (channel == 0 ? 1.0f : -1.0f) * (float) (frame + 1) / 1048576.0f; }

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

    struct RangeCase
    {
        int numChannels;
        double sampleRate;
        juce::int64 recorded, start, end;
    };

    class WavContent : public ::testing::TestWithParam<RangeCase> {};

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
    EXPECT_TRUE (wav.formatTag == 3 || (wav.formatTag == 0xFFFE && wav.subFormatTag == 3)) << wav.formatTag;
    EXPECT_EQ (wav.bitsPerSample, 32);
    EXPECT_EQ (wav.numChannels, c.numChannels);
    EXPECT_EQ (wav.sampleRate, (int) c.sampleRate);
    ASSERT_EQ ((juce::int64) wav.samples.size(), (c.end - c.start) * c.numChannels);

    for (juce::int64 i = 0; i < c.end - c.start; ++i)
        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_EQ (wav.samples[(size_t) (i * c.numChannels + ch)], valueAt (c.start + i, ch)) << "frame " << c.start + i;

    EXPECT_EQ (filesIn (folder.getFile()), juce::StringArray ("take.wav")) << "no temporary file is left";
}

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
    ASSERT_TRUE (RecordingWavWriter::write (recording, 0, 1000, 48000.0, target).wasOk());

    EXPECT_LT (target.getSize(), firstSize);
    EXPECT_EQ (WavTestFile::read (target).samples.size(), (size_t) 2000);
}

namespace
{
    struct FailureCase
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> target;
    };

    class WavWriteFailure : public ::testing::TestWithParam<FailureCase> {};
}

TEST_P (WavWriteFailure, FailsWithAReasonAndLeavesNoFile)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto target = GetParam().target (folder.getFile());

    RecordingBuffer recording (2);
    record (recording, 4800);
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

    std::signal (SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const auto result = RecordingWavWriter::write (recording, 0, 48000 * 2, 48000.0, target);

    setrlimit (RLIMIT_FSIZE, &previous);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (target.loadFileAsString(), "the earlier sample");
    EXPECT_EQ (filesIn (folder.getFile()), juce::StringArray ("keep.wav"));
}
