/*
 * Tests AudioLoopbackCapture wrapped around TestSignalCapture. It covers the start and stop rules
 * of the capture object, the order in which the wrapper tears the capture down, and a
 * SharedMemoryReader pulling the written signal out of the shared buffer at an audio callback's
 * pace. Each test uses a buffer name unique to this process and run.
 */
#include "AudioLoopbackCapture.h"
#include "SharedMemoryReader.h"
#include "TestSignalCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <thread>

namespace
{
    juce::String uniqueBufferName()
    {
        // The process ID and eight UUID characters keep names from clashing between concurrent
        // test processes and between tests.
        return "qvCaptureTest" + juce::String (getpid()) + "_" + juce::Uuid().toString().substring (0, 8);
    }

    // Polls condition every 2 ms, returning false once timeoutMs has passed without it holding.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return true;
    }
} // namespace

TEST (CaptureInterface, SecondStartFailsAndTheFirstCaptureGoesOn)
{
    const auto name = uniqueBufferName();
    AudioLoopbackCapture<TestSignalCapture> capture (name);
    auto& impl = capture.get();

    EXPECT_EQ (impl.getCurrentPID(), 0);
    EXPECT_EQ (impl.getDeviceState(), 0);

    impl.stopCapture();     // idle: nothing happens
    EXPECT_FALSE (impl.isCapturing());

    ASSERT_TRUE (impl.startCapture (1234, false));
    // Refused while a capture runs, whatever the PID or mute flag. The frame count still growing
    // afterwards shows the first capture went on undisturbed.
    EXPECT_FALSE (impl.startCapture (5678, true));
    EXPECT_TRUE (impl.isCapturing());

    const auto before = impl.getFramesWritten();
    EXPECT_TRUE (waitFor ([&] { return impl.getFramesWritten() > before + 4096; }));

    impl.stopCapture();
    EXPECT_FALSE (impl.isCapturing());
    EXPECT_TRUE (impl.startCapture (1234, false));   // a stopped capture can start again
}

TEST (CaptureInterface, WrapperReleasesTheCaptureBeforeTheObjectAndItsBuffer)
{
    const auto name = uniqueBufferName();
    juce::StringArray events;

    {
        AudioLoopbackCapture<TestSignalCapture> capture (name);
        capture.get().onEvent = [&events] (const char* e) { events.add (e); };
        ASSERT_TRUE (capture.get().startCapture (1, false));
    }

    // Stopping is reported before destruction, and afterwards the buffer's name no longer opens.
    EXPECT_EQ (events, juce::StringArray ({ "stopped", "destroyed" }));

    const auto fd = shm_open (SharedCaptureLayout::posixName (name).toRawUTF8(), O_RDWR, 0600);
    EXPECT_LT (fd, 0);  // the capture's buffer went with it
}

TEST (CaptureInterface, ReaderPlaysTheCapturedSignalInOrderAtRealTimePace)
{
    const auto name = uniqueBufferName();
    // The writer runs at 48000 Hz in 480-frame blocks. The reader below takes 256 frames every
    // 5333 µs, which is 256 / 48000 s, so it keeps pace without running ahead.
    AudioLoopbackCapture<TestSignalCapture> capture (name, 48000.0, 480);
    SharedMemoryReader reader (name);
    ASSERT_TRUE (capture.get().startCapture (1, false));
    ASSERT_TRUE (waitFor ([&] { return capture.get().getFramesWritten() >= 4800; }));

    reader.setLastReadPositionNearCurrentAudio (1024, 0);

    // An audio callback's pace, with another block size than the writer's: every frame that
    // comes out is the next one the capture wrote, with silence only where the writer lags.
    int64_t expected = -1;
    int realFrames = 0;

    for (int block = 0; block < 100; ++block)
    {
        for (const auto& piece : reader.getCaptureBufferReadPointers (0, 256))
        {
            for (int k = 0; k < piece.length && piece.data != nullptr; ++k)
            {
                // Each real sample must be one more than the last, and null pieces are silence
                // that leaves expected unchanged.
                const auto frame = (int64_t) piece.data[k];

                if (expected >= 0)
                {
                    ASSERT_EQ (frame, expected);
                }

                expected = frame + 1;
                ++realFrames;
            }
        }

        reader.updateLastReadPosition (256, 256);
        std::this_thread::sleep_for (std::chrono::microseconds (5333));
    }

    // Of the 25600 frames requested, more than half must be real audio rather than silence.
    EXPECT_GT (realFrames, 100 * 256 / 2);
}
