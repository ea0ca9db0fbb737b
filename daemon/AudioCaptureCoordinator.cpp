/*
 * Wires DaemonIPM message handlers to the shared-memory loopback capture. Each message id maps to
 * a lambda that reads PID or sampleRate from the payload and then starts, stops, re-rates or
 * re-targets the capture. Only a start request gets an answer, captureStarted or captureFailed.
 * restartCapture tries swapPID first, so a capture of the same process at the same rate keeps
 * running; otherwise it stops the capture and starts a new one.
 */
#include "AudioCaptureCoordinator.h"

namespace
{
    // The block size passed to prepareToPlay with every rate.
    constexpr int blockSizeOfRequests = 256;
}

AudioCaptureCoordinator::AudioCaptureCoordinator (const Endpoints& endpoints)
    : ipm (endpoints.port),
      capture (endpoints.bufferName, endpoints.soundServer)
{
    ipm.handlers.emplace (MessageID::startCaptureRequest, [this] (const MessageData& message)
    {
        // A start request carries both a PID and a rate; the rate is stored before the capture is
        // kept or rebuilt.
        const auto started = restartCapture (pidOf (message), false, sampleRateOf (message));
        ipm.sendMessage (started ? MessageID::captureStarted : MessageID::captureFailed, {});
    });

    ipm.handlers.emplace (MessageID::stopCaptureRequest, [this] (const MessageData&)
    {
        capture.get().stopCapture();
    });

    ipm.handlers.emplace (MessageID::setSampleRate, [this] (const MessageData& message)
    {
        setSampleRate (sampleRateOf (message));
    });

    ipm.handlers.emplace (MessageID::swapPIDUnmuted, [this] (const MessageData& message)
    {
        restartCapture (pidOf (message), false);
    });

    ipm.handlers.emplace (MessageID::swapPIDMuted, [this] (const MessageData& message)
    {
        restartCapture (pidOf (message), true);
    });
}

int AudioCaptureCoordinator::pidOf (const MessageData& message)
{
    // A missing property reads as 0.
    return static_cast<int> (message.payload.getProperty ("PID", 0));
}

double AudioCaptureCoordinator::sampleRateOf (const MessageData& message)
{
    return static_cast<double> (message.payload.getProperty ("sampleRate", 0.0));
}

bool AudioCaptureCoordinator::restartCapture (int pid, bool mute, std::optional<double> rate)
{
    // A request naming no running process must not cost the capture that runs.
    if (! AudioLoopbackCaptureMacSharedMem::hasProcessObject (pid))
    {
        juce::Logger::writeToLog ("Capture request ignored: no process with PID " + juce::String (pid));
        return false;
    }

    auto& impl = capture.get();

    // Stored before swapPID is tried, so a changed rate makes swapPID refuse, and the capture is
    // rebuilt at the new rate.
    if (rate.has_value())
        setSampleRate (*rate);

    // The process captured already only changes mode: the ring goes on without a break.
    if (impl.swapPID (pid, mute))
        return true;

    impl.stopCapture();

    if (impl.startCapture (pid, mute))
        return true;

    juce::Logger::writeToLog ("The capture of PID " + juce::String (pid) + " could not start");
    return false;
}

void AudioCaptureCoordinator::setSampleRate (double rate)
{
    capture.get().prepareToPlay (rate, blockSizeOfRequests);
}
