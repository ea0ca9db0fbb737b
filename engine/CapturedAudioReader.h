#pragma once

#include <array>
#include <cstddef>

/** One contiguous piece of one channel of captured audio. A null `data` stands for `length`
    frames of silence: the caller writes zeros there. */
struct CaptureReadPointer
{
    int channel = 0;
    const float* data = nullptr;
    int length = 0;
};

/** The pieces that make up one channel's block, in order. Fixed storage: the audio thread
    asks for these on every block and must not allocate. */
class CaptureReadPointers
{
public:
    static constexpr int maxPieces = 3;   // up to the ring's end, from its start, then silence

    void add (CaptureReadPointer piece) noexcept
    {
        if (piece.length > 0 && count < maxPieces)
            pieces[(std::size_t) count++] = piece;
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    const CaptureReadPointer& operator[] (int i) const noexcept { return pieces[(std::size_t) i]; }
    const CaptureReadPointer* begin() const noexcept { return pieces.data(); }
    const CaptureReadPointer* end() const noexcept { return pieces.data() + count; }

private:
    std::array<CaptureReadPointer, maxPieces> pieces {};
    int count = 0;
};

/** Where the processor's audio thread finds the next block of captured audio. */
class CapturedAudioReader
{
public:
    virtual ~CapturedAudioReader() = default;

    /** The next numFrames frames of a channel as pieces whose lengths add up to numFrames;
        empty when there is nothing to read from. */
    virtual CaptureReadPointers getCaptureBufferReadPointers (int channel, int numFrames) = 0;

    /** Moves past the frames just read. */
    virtual void updateLastReadPosition (int numRead, int blockSize) = 0;

    /** Jumps to framesBehind + extraFrames behind the newest captured audio. */
    virtual void setLastReadPositionNearCurrentAudio (int framesBehind, int extraFrames) = 0;

    virtual bool readyToBeReadFrom() = 0;

    /** Any thread, without touching the read position: the numFrames frames of a channel that
        end at the newest captured frame, into destination; silence where there are none. */
    virtual void copyLatestFrames (int channel, float* destination, int numFrames) const = 0;
};
