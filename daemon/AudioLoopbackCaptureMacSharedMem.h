#pragma once

#include "AudioLoopbackImpl.h"
#include "MessageThreadTicker.h"
#include "PulseProcessTap.h"
#include "SharedCaptureWriter.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/*  The daemon's capture: taps one running process and lets the tap's device write every
    buffer it delivers into the shared capture buffer.

    The I/O procedure runs on the sound server connection's thread and is the ring's only
    writer; everything else runs on the message thread. The audio is written at the rate the
    device was created with (the rate last stored here, when it is a sensible one), in the
    device's own buffer sizes.

    The sound server is prepared at construction (what a killed daemon left is cleaned up then)
    and watched once a second: when the connection, the private sinks or the recording break,
    or the recording stops delivering, one line is logged and the server is tried again every
    second; once it answers, the capture that ran resumes if its process still runs.
*/
class AudioLoopbackCaptureMacSharedMem : public AudioLoopbackImpl
{
public:
    /** Creates or opens the shared buffer and writes its header. The sound server is reached
        at soundServer, or the default server when it is empty. */
    explicit AudioLoopbackCaptureMacSharedMem (const juce::String& bufferName = SharedCaptureLayout::bufferName,
                                               const juce::String& soundServer = {});
    ~AudioLoopbackCaptureMacSharedMem() override;

    void uninitialize() override;
    bool startCapture (int processId, bool mute) override;
    /** Also forgets a capture that waits for the server to come back: a newer command decides. */
    void stopCapture() override;
    void prepareToPlay (double newSampleRate, int newBlockSize) override;
    /** Switches the running capture of processId between muted and audible without a break;
        false (nothing changed) when no capture of processId runs at the rate stored now. */
    bool swapPID (int processId, bool mute) override;
    int getDeviceState() override { return deviceState; }

    /** True when pid names a process that a capture could tap. */
    static bool hasProcessObject (int processId);

    /** The tap device's I/O procedure; clientData is the shared buffer's writer. */
    static void sampleReadyCallback (const float* interleaved, int numFrames, int numChannels, void* clientData) noexcept;

private:
    void watchServer();
    void recover (const juce::String& why);
    void prepareServer();

    /** One live capture: what was created for it, so that a stop can destroy exactly that. */
    struct CaptureTapRecord
    {
        PulseProcessTap::ObjectID aggregateDeviceID = PulseProcessTap::unknownObject;
        PulseProcessTap::ObjectID ioProcID = PulseProcessTap::unknownObject;
        PulseProcessTap::ObjectID tapID = PulseProcessTap::unknownObject;
        juce::String tapUID;
        PulseProcessTap::AggregateDescription aggregateDescription;
        PulseProcessTap::TapDescription tapDescription;
    };

    /** The capture to resume once the server is back. */
    struct Interrupted
    {
        int pid = 0;
        bool mute = false;
    };

    std::unique_ptr<CaptureTapRecord> tapRecord;
    SharedCaptureWriter sharedMemory;
    PulseProcessTap processTaps;    // after sharedMemory: it goes first, with every callback

    std::optional<Interrupted> interrupted;
    bool unreachableReported = false;
    juce::int64 framesAtLastCheck = -1;
    int stalledChecks = 0;

    MessageThreadTicker watch;      // last: it stops before anything it looks at goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLoopbackCaptureMacSharedMem)
};
