#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

/*  The recording: takes are appended block by block on the audio thread and read on any thread
    while they grow.

    The frames live in chunks of a fixed size that never move once made. The message thread
    makes chunks ahead of need (prepareRoom); the audio thread only copies into room that already
    exists and then publishes the new length with one release store: it is the length's only
    writer, so a reader that loads the length with an acquire load sees every frame below it.
    The writer never allocates, locks or waits.

    Clearing takes the chunks out of the table at once, but frees them only when no append or
    read is in progress, because the audio thread may have picked a chunk up just before. An
    append marks itself with a plain flag and no locked instruction: the clear pays for the fence
    both sides need (AsymmetricFence). Every clear starts a new generation; a length published
    for an older generation reads as 0, so an append that raced a clear is dropped instead of
    landing in the new recording. A clear during a take makes the new recording's room before
    the old storage leaves the table, so no block of the take finds the table empty.
*/
class RecordingBuffer
{
public:
    static constexpr int framesPerChunk = 1 << 18;
    static constexpr int maxChunks = 1 << 14;

    explicit RecordingBuffer (int numChannels = 2);
    ~RecordingBuffer();

    //==============================================================================
    // Message thread.

    /** Makes chunks until there is room for at least framesAhead frames past the recorded length
        (up to the capacity limit), and frees chunks retired by earlier clears once it is safe. */
    void prepareRoom (juce::int64 framesAhead);

    /** Discards the recording and retires its storage. With framesAhead, room for that many
        frames is in place before the old storage goes: an append running meanwhile always finds
        room, in the old recording or in the new one. */
    void clear (juce::int64 framesAhead = 0);

    /** Changes the channel count of the storage; a change discards the recording. */
    void setNumChannels (int newNumChannels);

    int getNumChannels() const noexcept { return numChannels.load(); }

    /** The frames of blocks that found no room prepared since the last call, and starts
        counting afresh. */
    juce::int64 takeDroppedFrames() noexcept;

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
    // Audio thread: the one writer. A block is appended as beginAppend, one writePiece for each
    // piece of each channel, then endAppend; frames of a channel that no piece covers keep what
    // the storage held (silence, unless an append dropped by a clear wrote there).

    /** Starts a block of numFrames frames. False, with nothing started, when the room prepared
        ahead is too small: the block's frames then count as dropped. */
    bool beginAppend (int numFrames) noexcept;

    /** Writes frames [blockOffset, blockOffset + numFrames) of one channel of the block begun from
        source (silence when null), and returns their peak. */
    float writePiece (int channel, int blockOffset, const float* source, int numFrames) noexcept;

    /** Publishes the block begun. True when it was the first block of a recording. */
    bool endAppend() noexcept;

    /** Appends the first numFrames frames of source as one block. False, with nothing appended,
        when the room prepared ahead is too small. */
    bool append (const juce::AudioBuffer<float>& source, int numFrames) noexcept;

private:
    struct Chunk;
    class ScopedAccess;

    // The length word holds the length in the bits the largest recording needs and the
    // generation, modulo what fits (2^31 clears), above them.
    static constexpr int lengthBits = 33;
    static constexpr juce::uint64 lengthMask = (juce::uint64 (1) << lengthBits) - 1;
    static constexpr juce::uint64 generationMask = ~juce::uint64 (0) >> lengthBits;
    static_assert ((juce::uint64) maxChunks * (juce::uint64) framesPerChunk <= lengthMask);

    static juce::int64 lengthOf (juce::uint64 word, juce::uint64 generation) noexcept;
    static juce::uint64 makeLengthWord (juce::int64 length, juce::uint64 generation) noexcept;

    template <typename PieceFunction>
    void forEachPiece (juce::int64 start, int numFrames, PieceFunction&&) const noexcept;

    void freeRetiredChunks();

    std::unique_ptr<std::atomic<Chunk*>[]> table;
    std::atomic<int> numChunks { 0 };
    std::atomic<juce::uint64> generation { 0 };             // written by clears only
    mutable std::atomic<int> accessesInProgress { 0 };     // reads
    std::atomic<int> numChannels;

    // Written by the audio thread on every block, on cache lines of their own: its stores do not
    // take the lines the message thread writes away from it, and back.
    alignas (64) std::atomic<juce::uint64> lengthAndGeneration { 0 };
    std::atomic<juce::int64> framesDropped { 0 };
    std::atomic<bool> appending { false };

    // Audio thread only: the block between beginAppend and endAppend.
    juce::uint64 appendGeneration = 0;
    juce::int64 appendStart = 0;
    int appendFrames = 0;

    // Message thread only.
    alignas (64) std::vector<std::unique_ptr<Chunk>> ownedChunks, retiredChunks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingBuffer)
};
