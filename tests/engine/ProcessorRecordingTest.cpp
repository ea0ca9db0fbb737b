#include "MessagePump.h"
#include "ProcessorRig.h"
#include "WavTestFile.h"

#include <gtest/gtest.h>

namespace
{
    using PlaybackState = NewProjectAudioProcessor::PlaybackState;

    std::vector<float> recordedChannel (NewProjectAudioProcessor& processor, int channel)
    {
        const auto length = (int) processor.getRecordedLength();
        juce::AudioBuffer<float> out (2, juce::jmax (1, length));
        processor.recordBuffer.read (out, 0, 0, length);
        return { out.getReadPointer (channel), out.getReadPointer (channel) + length };
    }

    // A take of blocks whose every frame carries its own value: frame k of the recording is
    // k / 2^20 (with the gate off, the recording holds every captured frame).
    void recordRampTake (ProcessorRig& rig, int numBlocks)
    {
        rig.processor->setRecording (true);

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto frame = (float) rig.processor->getRecordedLength();
            rig.writeCapturedRamp (frame / 1048576.0f, 1.0f / 1048576.0f);
            rig.runBlock();
        }

        rig.processor->setRecording (false);
    }

    ProcessorRig& recordingRig (ProcessorRig& rig, int blockSize = 512)
    {
        rig.prepare (48000.0, blockSize);
        rig.connectCapture();
        return rig;
    }

    struct GateCase
    {
        const char* name;
        bool recordAfterSound;
        std::vector<float> blocks;      // one constant value per captured block
        std::vector<float> recorded;    // the blocks that end up in the recording
    };

    class RecordAfterSound : public ::testing::TestWithParam<GateCase>
    {};
}

TEST_P (RecordAfterSound, RecordsFromTheBlockAfterTheFirstLoudOne)
{
    const auto& c = GetParam();
    ProcessorRig rig;
    recordingRig (rig);
    rig.processor->apvts.getParameter ("recordAfterSound")->setValueNotifyingHost (c.recordAfterSound ? 1.0f : 0.0f);
    rig.processor->setRecording (true);

    for (auto value : c.blocks)
        rig.captureBlock (value);

    const auto recorded = recordedChannel (*rig.processor, 0);
    ASSERT_EQ (recorded.size(), c.recorded.size() * (size_t) rig.blockSize);

    for (size_t b = 0; b < c.recorded.size(); ++b)
        EXPECT_EQ (recorded[b * (size_t) rig.blockSize], c.recorded[b]) << "block " << b;

    EXPECT_EQ (rig.processor->waitingForSound.load(), c.recorded.empty() && c.recordAfterSound);
}

INSTANTIATE_TEST_SUITE_P (Cases, RecordAfterSound,
                          ::testing::Values (GateCase { "GateOff", false, { 0.0f, 0.2f, 0.3f }, { 0.0f, 0.2f, 0.3f } },
                                             GateCase { "SilenceThenLoud", true, { 0.0f, 0.2f, 0.3f, 0.4f }, { 0.3f, 0.4f } },
                                             GateCase { "ThresholdIsNotSound", true, { 0.01f, 0.01f, 0.02f, 0.5f }, { 0.5f } },
                                             GateCase { "NeverLoud", true, { 0.0f, 0.005f }, {} }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Two takes without a clear make one recording; the data notice comes once; the trim range
// covers both takes after the second stop; a clear empties it and notifies.
TEST (ProcessorRecording, TakesAppendUntilCleared)
{
    ProcessorRig rig;
    recordingRig (rig);
    recordRampTake (rig, 3);
    recordRampTake (rig, 2);
    rig.pump();

    EXPECT_EQ (rig.processor->getRecordedLength(), 5 * 512);
    EXPECT_EQ (rig.processor->loopRange.endSample, 5 * 512);
    EXPECT_EQ (rig.events.joinIntoString (", "), "recording 1, recording 0, recording 1, recording 0, data true");

    const auto recorded = recordedChannel (*rig.processor, 1);
    EXPECT_EQ (recorded[4 * 512 + 7], (float) (4 * 512 + 7) / 1048576.0f);

    rig.events.clear();
    rig.processor->clearRecordingBuffer();
    rig.pump();
    EXPECT_EQ (rig.processor->getRecordedLength(), 0);
    EXPECT_EQ (rig.processor->loopRange.endSample, 0);
    EXPECT_FALSE (rig.processor->hasRecordedData.load());
    EXPECT_EQ (rig.events.joinIntoString (", "), "data false");

    rig.processor->setRecording (true);
    rig.captureBlock (0.5f);
    rig.pump();
    EXPECT_EQ (rig.events.joinIntoString (", "), "data false, recording 1, data true");
}

// A clear while the take goes on: the very next block is recorded, before the message thread
// has had a chance to prepare more room.
TEST (ProcessorRecording, AClearDuringATakeKeepsTheNextBlock)
{
    ProcessorRig rig;
    recordingRig (rig);
    rig.processor->setRecording (true);
    rig.captureBlock (0.25f);
    rig.captureBlock (0.25f);

    rig.processor->clearRecordingBuffer();
    rig.captureBlock (0.75f);

    ASSERT_EQ (rig.processor->getRecordedLength(), 512);
    EXPECT_EQ (recordedChannel (*rig.processor, 0)[0], 0.75f);
    EXPECT_EQ (recordedChannel (*rig.processor, 1)[511], 0.75f);
}

TEST (ProcessorRecording, TrimRangeMovesThePreviewInsideIt)
{
    ProcessorRig rig;
    recordingRig (rig, 1000);
    recordRampTake (rig, 100);

    rig.processor->setPreviewPosition (10000);
    rig.processor->savedToFile = true;
    rig.processor->setTrimRange (0.25f, 0.75f);

    EXPECT_EQ (rig.processor->loopRange.startSample, 25000);
    EXPECT_EQ (rig.processor->loopRange.endSample, 75000);
    EXPECT_EQ (rig.processor->getPreviewPosition(), 25000);
    EXPECT_FALSE (rig.processor->savedToFile.load());

    rig.processor->setPreviewPosition (90000);
    rig.processor->setTrimRange (0.0f, 0.5f);
    EXPECT_EQ (rig.processor->getPreviewPosition(), 90000) << "a position past the new end is left to the preview's stop";
}

// The preview plays the trim range only, replaces monitored audio, stops at the range's end
// through the message thread and rewinds to the range's start; pause then stop rewinds too.
TEST (ProcessorPreview, PlaysTheRangeThenStopsAndRewinds)
{
    ProcessorRig rig;
    recordingRig (rig);
    recordRampTake (rig, 10);
    rig.processor->setTrimRange (0.2f, 0.6f);   // frames 1024 to 3072
    rig.processor->monitorCaptured = true;
    rig.pump();
    rig.events.clear();

    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);
    const auto first = rig.captureBlock (0.9f);
    EXPECT_EQ (first.getSample (0, 0), 1024.0f / 1048576.0f) << "the preview alone, not mixed with the monitor";
    EXPECT_EQ (first.getSample (1, 511), 1535.0f / 1048576.0f);

    for (int i = 0; i < 4 && rig.processor->previewState.load() == PlaybackState::playing; ++i)
    {
        rig.captureBlock (0.9f);
        rig.pump (40);
    }

    EXPECT_EQ (rig.processor->previewState.load(), PlaybackState::stopped);
    EXPECT_EQ (rig.processor->getPreviewPosition(), 1024);
    EXPECT_EQ (rig.events.joinIntoString (", "), "playback 1, playback 2");

    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);
    rig.captureBlock (0.9f);
    rig.processor->setPlaybackState (PlaybackState::paused, juce::sendNotification);
    EXPECT_EQ (rig.captureBlock (0.9f).getSample (0, 0), 0.9f) << "paused: the monitor again";
    rig.processor->setPlaybackState (PlaybackState::stopped, juce::sendNotification);
    EXPECT_EQ (rig.processor->getPreviewPosition(), 1024);

    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);
    EXPECT_EQ (rig.captureBlock (0.9f).getSample (0, 0), 1024.0f / 1048576.0f);
}

// Stopping a take leaves the preview at the recording's start: a paused position from the
// earlier recording does not carry over into the new one.
TEST (ProcessorPreview, AStoppedTakeRewindsThePreview)
{
    ProcessorRig rig;
    recordingRig (rig);
    recordRampTake (rig, 10);

    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);
    rig.captureBlock (0.9f);
    rig.captureBlock (0.9f);
    rig.processor->setPlaybackState (PlaybackState::paused, juce::sendNotification);
    ASSERT_EQ (rig.processor->getPreviewPosition(), 1024);

    rig.processor->clearRecordingBuffer();
    recordRampTake (rig, 4);
    EXPECT_EQ (rig.processor->getPreviewPosition(), 0);

    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);
    const auto first = rig.captureBlock (0.9f);
    EXPECT_EQ (first.getSample (0, 0), 0.0f);
    EXPECT_EQ (first.getSample (1, 511), 511.0f / 1048576.0f);
}

namespace
{
    struct DeviceChangeCase
    {
        const char* name;
        double newRate;
        int newBlockSize;
        bool kept;
    };

    class DevicePreparation : public ::testing::TestWithParam<DeviceChangeCase>
    {};
}

TEST_P (DevicePreparation, KeepsTheRecordingUnlessTheRateChanges)
{
    const auto c = GetParam();
    ProcessorRig rig;
    recordingRig (rig);
    recordRampTake (rig, 4);
    rig.pump();
    rig.events.clear();

    rig.prepare (c.newRate, c.newBlockSize);
    rig.pump();

    EXPECT_EQ (rig.processor->getRecordedLength(), c.kept ? 4 * 512 : 0);
    EXPECT_EQ (rig.processor->loopRange.endSample, c.kept ? 4 * 512 : 0);
    EXPECT_EQ (rig.processor->hasRecordedData.load(), c.kept);
    EXPECT_EQ (rig.events.joinIntoString (", "), c.kept ? "" : "data false");

    rig.processor->setRecording (true);
    rig.captureBlock (0.25f);
    EXPECT_EQ (rig.processor->getRecordedLength(), (c.kept ? 4 * 512 : 0) + c.newBlockSize);
}

INSTANTIATE_TEST_SUITE_P (Cases, DevicePreparation,
                          ::testing::Values (DeviceChangeCase { "SameRate", 48000.0, 512, true },
                                             DeviceChangeCase { "OtherBlockSize", 48000.0, 256, true },
                                             DeviceChangeCase { "OtherRate", 44100.0, 512, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The trimmed range is written exactly, then catalogued with its own length in seconds.
TEST (ProcessorWavFile, WritesTheTrimmedRangeAndCataloguesIt)
{
    ProcessorRig rig;
    recordingRig (rig, 1000);
    recordRampTake (rig, 96);   // 2 seconds at 48 kHz
    rig.processor->setTrimRange (0.5f, 1.0f);

    const auto target = rig.home.getFolder().getChildFile ("New Sample 1.wav");
    ASSERT_TRUE (rig.processor->writeToWavFile (target));

    const auto wav = WavTestFile::read (target);
    ASSERT_TRUE (wav.valid);
    EXPECT_TRUE (wav.chunkIds.contains ("JUNK") || wav.chunkIds[0] == "fmt ");
    EXPECT_EQ (wav.sampleRate, 48000);
    EXPECT_EQ (wav.numChannels, 2);
    ASSERT_EQ (wav.samples.size(), (size_t) 48000 * 2);
    EXPECT_EQ (wav.samples[0], 48000.0f / 1048576.0f);
    EXPECT_EQ (wav.samples[wav.samples.size() - 1], 95999.0f / 1048576.0f);

    EXPECT_TRUE (rig.processor->savedToFile.load());
    EXPECT_EQ (rig.processor->lastSavedPath, target.getFullPathName());

    const auto session = rig.processor->sampleManager->getSessionCataloguedSamples();
    ASSERT_EQ (session.size(), 1);
    EXPECT_EQ (session[0].file, target);
    EXPECT_EQ (session[0].processorUUID, "test");
    EXPECT_DOUBLE_EQ (session[0].lengthInSeconds, 1.0);
}

TEST (ProcessorWavFile, NothingIsWrittenWhileATakeRuns)
{
    ProcessorRig rig;
    recordingRig (rig);
    rig.processor->setRecording (true);
    rig.captureBlock (0.5f);

    const auto target = rig.home.getFolder().getChildFile ("during.wav");
    EXPECT_FALSE (rig.processor->writeToWavFile (target));
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (rig.processor->sampleManager->getSessionCataloguedSamples().isEmpty());
}

TEST (ProcessorWavFile, AFailedWriteAlertsAndCataloguesNothing)
{
    ProcessorRig rig;
    recordingRig (rig);
    rig.processor->setRecording (true);
    rig.captureBlock (0.5f);
    rig.processor->setRecording (false);

    const auto target = rig.home.getFolder().getChildFile ("no such folder/take.wav");
    EXPECT_FALSE (rig.processor->writeToWavFile (target));

    EXPECT_EQ (rig.alertTitles.joinIntoString (", "), "Error");
    EXPECT_EQ (rig.alertButtons.joinIntoString (", "), "OK");
    EXPECT_TRUE (rig.alertMessages[0].contains (target.getFullPathName()));
    EXPECT_FALSE (rig.processor->savedToFile.load());
    EXPECT_TRUE (rig.processor->lastSavedPath.isEmpty());
    EXPECT_TRUE (rig.processor->sampleManager->getSessionCataloguedSamples().isEmpty());
}

// With the preview and the sample player both playing, the block carries the sample player only.
TEST (ProcessorPreview, TheSamplePlayerPlaysOverThePreview)
{
    ProcessorRig rig;
    recordingRig (rig);
    recordRampTake (rig, 10);
    rig.processor->setPlaybackState (PlaybackState::playing, juce::sendNotification);

    const auto file = rig.home.getFolder().getChildFile ("tone.wav");
    ASSERT_TRUE (WavTestFile::writeTone (file, 48000.0, 2, 440.0, 1.0));
    ASSERT_TRUE (rig.processor->samplePlayer.loadFileIntoTransport (file));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->samplePlayer.getPlaybackState() == PlaybackState::playing; }, 2000));

    const auto output = rig.captureBlock (0.9f);

    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (output.getSample (0, i), 0.5f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / 48000.0f), 2.0e-3f);
}

// The message thread keeps room prepared ahead of a take. When it stalls for longer than that
// room lasts, the blocks that find no room are lost: the take then keeps 30 s prepared for the
// rest of it, and when it stops the user is told how much audio was lost.
TEST (ProcessorRecording, AStalledMessageThreadLosesAudioAndTheUserIsTold)
{
    ProcessorRig rig;
    recordingRig (rig);
    rig.processor->setRecording (true);

    const auto room = rig.processor->recordBuffer.getCapacity();
    ASSERT_GE (room, (juce::int64) (5 * 48000));

    // No messages are handled meanwhile: a stalled message thread.
    const auto blocks = (int) (room / 512) + 200;

    for (int i = 0; i < blocks; ++i)
        rig.captureBlock (0.5f);

    EXPECT_EQ (rig.processor->getRecordedLength(), room / 512 * 512);

    rig.pump();
    EXPECT_GE (rig.processor->recordBuffer.getCapacity() - rig.processor->getRecordedLength(), (juce::int64) (30 * 48000))
        << "30 s prepared for the rest of the take";
    EXPECT_TRUE (rig.alertTitles.isEmpty()) << "told after the take, not during it";

    const auto before = rig.processor->getRecordedLength();

    for (int i = 0; i < 100; ++i)
        rig.captureBlock (0.5f);

    EXPECT_EQ (rig.processor->getRecordedLength(), before + 100 * 512);

    rig.processor->setRecording (false);
    ASSERT_EQ (rig.alertTitles.joinIntoString ("|"), "Error");
    EXPECT_EQ (rig.alertMessages[0], "Quorvantel could not keep up with the recording: 2.13 seconds of audio were lost from this take.");
    EXPECT_EQ (rig.alertButtons.joinIntoString ("|"), "OK");

    // The next take starts without a loss to tell.
    rig.processor->setRecording (true);
    rig.captureBlock (0.5f);
    rig.processor->setRecording (false);
    EXPECT_EQ (rig.alertTitles.size(), 1);
}

// The level display reads the newest captured frames straight from the ring; while no captured
// audio flows it shows silence.
TEST (ProcessorLevelDisplay, ShowsTheNewestCapturedFramesWhileCaptureFlows)
{
    ProcessorRig rig;
    recordingRig (rig);
    juce::AudioBuffer<float> display (2, 256);
    auto fillWithNoise = [&display]
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (display.getWritePointer (ch), 1.0f, 256);
    };

    fillWithNoise();
    rig.processor->copyLastCapturedBlock (display);
    EXPECT_EQ (display.getMagnitude (0, 256), 0.0f) << "nothing captured yet";

    rig.writeCapturedRamp (0.0f, 0.001f);
    rig.runBlock();
    rig.processor->copyLastCapturedBlock (display);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 256; ++k)
            ASSERT_FLOAT_EQ (display.getSample (ch, k), 0.001f * (float) (256 + k)) << "channel " << ch << " frame " << k;

    rig.runBlock();   // the writer stalls: the block has no fresh audio
    fillWithNoise();
    rig.processor->copyLastCapturedBlock (display);
    EXPECT_EQ (display.getMagnitude (0, 256), 0.0f);
}
