#pragma once

#include "AudioLoopbackImpl.h"
#include "SharedCaptureWriter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/*  A capture that plays the daemon's part without a sound server: once started, a thread writes
    a known signal into the shared ring at a real-time pace. Frame k (counted from the start of
    the capture) carries `valueFor (k, channel)`, so a reader can tell exactly which frames it got.
*/
class TestSignalCapture : public AudioLoopbackImpl
{
public:
    TestSignalCapture (const juce::String& bufferName, double rate = 48000.0, int framesPerBuffer = 512);
    ~TestSignalCapture() override;

    static float valueFor (int64_t frame, int channel) noexcept;

    void uninitialize() override { stopCapture(); }
    bool startCapture (int processId, bool mute) override;
    void stopCapture() override;
    void prepareToPlay (double newRate, int newBlockSize) override;
    bool swapPID (int, bool) override { return isCapturing(); }
    int getDeviceState() override { return deviceState; }

    bool isCapturing() const noexcept { return writerThread != nullptr; }
    int64_t getFramesWritten() const noexcept { return framesWritten.load(); }

    /** Called as the object goes: lets a test see the order of release and destruction. */
    std::function<void (const char*)> onEvent;

private:
    void run();

    SharedCaptureWriter writer;
    std::unique_ptr<std::thread> writerThread;
    std::atomic<bool> keepRunning { false };
    std::atomic<int64_t> framesWritten { 0 };
    int bufferFrames;
};
