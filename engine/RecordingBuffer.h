#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/*  The recording: takes are appended block by block on the audio thread and read on any thread
    while they grow.

    The frames live in chunks of a fixed size that never move once made. The message thread
    makes chunks ahead of need (prepareRoom); the audio thread only copies into room that already
    exists and then publishes the new length with a release store, so a reader that loads the
    length with an acquire load sees every frame below it. The writer never allocates, locks or
    waits.

    Clearing takes the chunks out of the table at once, but frees them only when no append or
    read is in progress, because the audio thread may have picked a chunk up just before. The
    length carries a generation that every clear advances, so an append that raced a clear is
    dropped instead of landing in the new recording's length.
*/
class RecordingBuffer
{
public:
    static constexpr int framesPerChunk = 1 << 16;
    static constexpr int maxChunks = 1 << 14;

    explicit RecordingBuffer (int numChannels = 2);
    ~RecordingBuffer();

    //==============================================================================
    // Message thread.

    /** Makes chunks until there is room for at least framesAhead frames past the recorded length
        (up to the capacity limit), and frees chunks retired by earlier clears once it is safe. */
    void prepareRoom (juce::int64 framesAhead);

    /** Discards the recording and retires its storage. */
    void clear();

    /** Changes the channel count of the storage; a change discards the recording. */
    void setNumChannels (int newNumChannels);

    int getNumChannels() const noexcept                 { return numChannels.load(); }

    //==============================================================================
    // Any thread.

    /** The number of frames recorded (acquire: every one of them is readable). */
    juce::int64 getNumFrames() const noexcept;

    /** Frames that fit without another chunk. */
    juce::int64 getCapacity() const noexcept;

    /** Copies numFrames frames starting at sourceStart into dest at destStart. Frames at or past
        the recorded length, and channels the recording does not have, are written as silence. */
    void read (juce::AudioBuffer<float>& dest, int destStart, juce::int64 sourceStart, int numFrames) const noexcept;

    //==============================================================================
    // Audio thread: the one writer.

    /** Appends the first numFrames frames of source. False, with nothing appended, when the room
        prepared ahead is too small or a clear came in between. */
    bool append (const juce::AudioBuffer<float>& source, int numFrames) noexcept;

private:
    struct Chunk;
    class ScopedAccess;

    static constexpr int lengthBits = 48;
    static constexpr juce::uint64 lengthMask = (juce::uint64 (1) << lengthBits) - 1;

    template <typename PieceFunction>
    bool forEachPiece (juce::int64 start, int numFrames, PieceFunction&&) const noexcept;

    void freeRetiredChunks();

    std::unique_ptr<std::atomic<Chunk*>[]> table;
    std::atomic<int> numChunks { 0 };
    std::atomic<juce::uint64> lengthAndGeneration { 0 };
    mutable std::atomic<int> accessesInProgress { 0 };
    std::atomic<int> numChannels;

    // Message thread only.
    std::vector<std::unique_ptr<Chunk>> ownedChunks, retiredChunks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingBuffer)
};
