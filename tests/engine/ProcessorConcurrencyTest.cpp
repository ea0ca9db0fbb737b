#include "MessagePump.h"
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Runs the host's side of the audio device on its own thread: captured audio arrives and
    // blocks are processed under the callback lock, as JUCE's processor player does.
    class AudioThread
    {
    public:
        explicit AudioThread (ProcessorRig& rigToUse)
            : rig (rigToUse), thread ([this] { run(); })
        {
        }

        ~AudioThread()
        {
            keepGoing = false;
            thread.join();
        }

        int getBlocks() const noexcept { return blocks.load(); }

    private:
        void run()
        {
            while (keepGoing.load())
            {
                rig.writeCapturedBlock (0.5f);
                rig.runBlock();
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        }

        ProcessorRig& rig;
        std::atomic<bool> keepGoing { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

// Clears, new takes, waveform-style reads and the preview all happen on the message thread while
// the audio thread appends and plays: nothing reads or writes freed storage (the sanitizers
// watch), and the recording is consistent once the take stops.
TEST (ProcessorConcurrency, ClearDuringATakeWhileTheViewReads)
{
    ProcessorRig rig;
    rig.prepare (48000.0, 256);
    rig.connectCapture();
    rig.processor->setRecording (true);
    rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::playing, juce::sendNotification);

    {
        AudioThread audio (rig);
        juce::AudioBuffer<float> view (2, 4096);

        for (int round = 0; round < 150; ++round)
        {
            rig.pump (2);
            const auto length = rig.processor->getRecordedLength();
            rig.processor->recordBuffer.read (view, 0, juce::jmax ((juce::int64) 0, length - 4096), 4096);
            rig.processor->setTrimRange (0.0f, 1.0f);

            if (round % 3 == 0)
            {
                rig.processor->clearRecordingBuffer();
                rig.processor->setRecording (true);
            }
        }

        EXPECT_GT (audio.getBlocks(), 0);
    }

    rig.processor->setRecording (false);
    rig.pump();
    const auto length = rig.processor->getRecordedLength();
    EXPECT_LE (length, rig.processor->recordBuffer.getCapacity());
    EXPECT_EQ (rig.processor->hasRecordedData.load(), length > 0);

    juce::AudioBuffer<float> all (2, (int) juce::jmax ((juce::int64) 1, length));
    rig.processor->recordBuffer.read (all, 0, 0, (int) length);
    EXPECT_EQ (all.getMagnitude (0, (int) length), length > 0 ? 0.5f : 0.0f);
}

// The clear button during a take (a clear, then the take's stop) while the audio thread goes on
// at its pace: the blocks that come during the clear find room, so no loss is reported, and the
// take after it keeps its first block.
TEST (ProcessorConcurrency, AClearDuringATakeLosesNothingAndTheNextTakeKeepsItsFirstBlock)
{
    ProcessorRig rig;
    rig.prepare (48000.0, 256);
    rig.connectCapture();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        rig.processor->setRecording (true);

        {
            AudioThread audio (rig);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->getRecordedLength() > 20 * 256; }, 10000));
            rig.processor->clearRecordingBuffer();
            rig.processor->setRecording (false);
            rig.pump (5);
        }

        ASSERT_TRUE (rig.alertMessages.isEmpty()) << rig.alertMessages.joinIntoString ("\n");
        rig.pump (5);

        rig.processor->setRecording (true);
        const auto before = rig.processor->getRecordedLength();
        rig.captureBlock (0.75f);
        ASSERT_EQ (rig.processor->getRecordedLength(), before + 256);

        juce::AudioBuffer<float> firstBlock (2, 256);
        rig.processor->recordBuffer.read (firstBlock, 0, before, 256);
        EXPECT_EQ (firstBlock.getSample (0, 0), 0.75f);
        EXPECT_EQ (firstBlock.getSample (1, 255), 0.75f);

        rig.processor->setRecording (false);
        ASSERT_TRUE (rig.alertMessages.isEmpty()) << rig.alertMessages.joinIntoString ("\n");
        rig.processor->clearRecordingBuffer();
        rig.pump (5);
    }
}

// New connections hand fresh readers over while the audio thread reads through the old ones.
TEST (ProcessorConcurrency, ReaderReplacedWhileTheAudioThreadReads)
{
    ProcessorRig rig;
    rig.prepare (48000.0, 256);
    rig.connectCapture();

    AudioThread audio (rig);

    for (int i = 0; i < 100; ++i)
    {
        rig.processor->IPMConnectionMade();
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    EXPECT_GT (audio.getBlocks(), 0);
    EXPECT_NE (rig.processor->reader, nullptr);
}
