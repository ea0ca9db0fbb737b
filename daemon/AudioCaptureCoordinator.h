#pragma once

#include "AudioLoopbackCapture.h"
#include "AudioLoopbackCaptureMacSharedMem.h"
#include "DaemonIPM.h"

#include <optional>

/*  Joins the link to the capture: turns the application's capture commands into capture stops
    and starts, and answers a start request with 7 (started) or 8 (failed).

    Everything runs on the message thread. Destruction stops the capture, releases the shared
    buffer (removing its name) and then closes the link.
*/
class AudioCaptureCoordinator
{
public:
    /** Where the daemon meets the application, the shared buffer and the sound server. */
    struct Endpoints
    {
        int port = IInterProcessManager::linkPort;
        juce::String bufferName = SharedCaptureLayout::bufferName;
        juce::String soundServer;       // empty: the default server
    };

    explicit AudioCaptureCoordinator (const Endpoints& endpoints);
    ~AudioCaptureCoordinator() = default;

private:
    static int pidOf (const MessageData&);
    static double sampleRateOf (const MessageData&);

    /** Takes the rate if one is given, and captures pid in the given mode: a running capture of
        pid at that rate only switches mode, anything else is stopped and a new capture started.
        False when pid has no process (nothing changes then) or the start failed. */
    bool restartCapture (int pid, bool mute, std::optional<double> rate = std::nullopt);
    void setSampleRate (double rate);

    DaemonIPM ipm;
    AudioLoopbackCapture<AudioLoopbackCaptureMacSharedMem> capture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCaptureCoordinator)
};
