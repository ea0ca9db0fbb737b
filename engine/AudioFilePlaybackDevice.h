#pragma once

#include "PeriodicCallback.h"

#include <juce_audio_formats/juce_audio_formats.h>

/*  Plays one audio file at a time through the processor's output, resampled to the device rate:
    the samples page's play buttons preview catalogued recordings with it.

    Files are loaded and the state is changed from worker threads or the message thread; those
    control calls take turns under one lock. The file is read, decoded and resampled ahead of
    need on a thread of its own, into a lock-free queue that the audio thread only copies from,
    so the audio thread never touches the disk, a decoder or a lock it could wait on. The queue is
    handed to the audio thread under a spin lock that control calls hold only for a swap or a
    seek, and that the audio thread only tries: in the rare block where a swap is under way it
    plays nothing, and it never waits. When the file has run out the audio thread raises a flag,
    and the message thread then moves the state to stopped. Nothing here waits for the audio
    callback, so the player behaves the same whether or not a device is running.
*/
class AudioFilePlaybackDevice : private juce::TimeSliceClient
{
public:
    enum class PlaybackState : int
    {
        idle = 0,
        playing = 1,
        stopped = 2,
        paused = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the thread that changed the state. */
        virtual void playbackStateChanged (PlaybackState) {}

        /** Called on the message thread after a file was loaded. */
        virtual void fileSourceChanged (const juce::File&) {}
    };

    /** Registers WAV, AIFF, FLAC and Ogg Vorbis. Message thread. */
    AudioFilePlaybackDevice();
    ~AudioFilePlaybackDevice() override;

    void prepareToplay (int samplesPerBlockExpected, double sampleRate);
    void releaseResources();

    /** Audio thread: while playing, the file's audio replaces the block that info describes. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::AudioSourceChannelInfo& info);

    /** stopped rewinds to the start and falls silent; paused falls silent where it is; playing
        plays on (from the start once the file has ended); idle rewinds and falls silent. The
        notification type is not used: listeners are always told. */
    void setPlaybackState (PlaybackState newState, juce::NotificationType);

    /** Loads a file and starts it: listeners hear fileSourceChanged and then playing, on the
        message thread. A file no registered format reads changes nothing; returns false. */
    bool loadFileIntoTransport (const juce::File& file);

    PlaybackState getPlaybackState() const noexcept { return state.load(); }

    /** Full path of the loaded file; empty before the first load. */
    juce::String getCurrentFile() const;

    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

private:
    struct LoadedFile;

    bool deliverPendingEvents();
    std::unique_ptr<LoadedFile> open (const juce::File& file);
    int useTimeSlice() override;

    juce::AudioFormatManager formatManager;

    juce::CriticalSection controlLock;   // loads and state changes; never the audio thread
    juce::String currentFile;            // under controlLock
    int blockSize = 512;                 // under controlLock
    double deviceRate = 44100.0;         // under controlLock

    juce::CriticalSection readLock;      // reading ahead into the loaded file's queue; never the audio thread
    juce::SpinLock fileLock;             // the audio thread only tries it
    std::unique_ptr<LoadedFile> loaded;  // swapped under readLock and fileLock, so either keeps it

    std::atomic<PlaybackState> state { PlaybackState::idle };
    std::atomic<bool> reachedEnd { false }, fileLoaded { false };

    PeriodicCallback eventPoll;
    juce::TimeSliceThread readAheadThread { "Sample player read-ahead" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFilePlaybackDevice)
};
