#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/*  A platform capture object: attaches to one running process by its id and captures what that
    process plays. Idle or capturing one process; switching processes is stop, then start.
*/
class AudioLoopbackImpl
{
public:
    /** The write position and lap of an implementation that keeps its own ring. */
    struct WritePlayhead
    {
        int writePos = 0;
        int writeLap = 0;
    };

    AudioLoopbackImpl() = default;
    virtual ~AudioLoopbackImpl() = default;

    /** Releases the running capture, if any. */
    virtual void uninitialize() = 0;

    /** Starts capturing a process; muted, the process is silent for the user while tapped.
        False when a capture already runs (which then goes on) or the platform refuses. */
    virtual bool startCapture (int processId, bool mute) = 0;

    /** Releases the running capture, if any; startCapture may follow. */
    virtual void stopCapture() = 0;

    virtual void prepareToPlay (double newSampleRate, int newBlockSize) = 0;

    /** Stores a new mute flag in the running capture's description and nothing more: the capture
        that runs, and whether its process is heard, stay as they are (switching the process or
        the mute is stop, then start). True when a capture runs. Nothing calls it. */
    virtual bool swapPID (int processId, bool mute) = 0;

    virtual int getDeviceState() = 0;

    juce::AudioBuffer<float>* getCaptureBuffer() noexcept { return &captureBuffer; }
    WritePlayhead* getWritePlayhead() noexcept { return &writePlayhead; }

    /** The process id an implementation records as its capture's; the daemon's capture records
        none, so for it this stays 0. */
    int getCurrentPID() const noexcept { return currentPID; }

protected:
    int deviceState = 0;
    juce::AudioBuffer<float> captureBuffer;
    WritePlayhead writePlayhead;
    double sampleRate = 44100.0;
    int blockSize = 0;
    int currentPID = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioLoopbackImpl)
};
