#pragma once

#include "AudioLoopbackImpl.h"
#include "PulseProcessTap.h"
#include "SharedCaptureWriter.h"

#include <memory>

/*  The daemon's capture: taps one running process and lets the tap's device write every
    buffer it delivers into the shared capture buffer.

    The I/O procedure runs on the sound server connection's thread and is the ring's only
    writer; everything else runs on the message thread. The audio is written at the rate the
    device was created with (the rate last stored here, when it is a sensible one), in the
    device's own buffer sizes.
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
    void stopCapture() override                         { uninitialize(); }
    void prepareToPlay (double newSampleRate, int newBlockSize) override;
    bool swapPID (int processId, bool mute) override;
    int getDeviceState() override                       { return deviceState; }

    /** True when pid names a process that a capture could tap. */
    static bool hasProcessObject (int processId);

    /** The tap device's I/O procedure; clientData is the shared buffer's writer. */
    static void sampleReadyCallback (const float* interleaved, int numFrames, int numChannels, void* clientData) noexcept;

private:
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

    std::unique_ptr<CaptureTapRecord> tapRecord;
    SharedCaptureWriter sharedMemory;
    PulseProcessTap processTaps;    // after sharedMemory: it goes first, with every callback

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLoopbackCaptureMacSharedMem)
};
