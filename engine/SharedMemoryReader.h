#pragma once

#include "CapturedAudioReader.h"
#include "SharedCaptureLayout.h"
#include "SharedMemoryRegion.h"

/*  The application's end of the shared capture buffer, called from the audio thread.

    It trails the daemon's write position and hands out only audio the daemon has written since
    the last read: when the writer is stalled, stopped or gone the missing frames are silence,
    never a replay of what was already played. After catching up it waits until the writer is two
    blocks ahead before it plays again, so small timing differences between the two sides do not
    chop the audio into fragments.

    It never stores into the mapping and never removes the object's name: the daemon owns both.
*/
class SharedMemoryReader : public CapturedAudioReader
{
public:
    explicit SharedMemoryReader (const juce::String& bufferName = SharedCaptureLayout::bufferName);

    CaptureReadPointers getCaptureBufferReadPointers (int channel, int numFrames) override;
    void updateLastReadPosition (int numRead, int blockSize) override;
    void setLastReadPositionNearCurrentAudio (int framesBehind, int extraFrames) override;
    bool readyToBeReadFrom() override;
    void copyLatestFrames (int channel, float* destination, int numFrames) const override;

    int getLastReadPosition() const noexcept { return lastReadPosition; }
    int getReadLap() const noexcept { return readLap; }

private:
    SharedCaptureLayout::Ring currentRing() const noexcept;
    const SharedCaptureLayout::Ring& blockRing() noexcept;
    int64_t framesAvailable (const SharedCaptureLayout::Ring&) const noexcept;
    void moveBehindWriter (const SharedCaptureLayout::Ring&, int64_t frames) noexcept;

    int lastReadPosition = 0;
    int readLap = 0;

    SharedMemoryRegion region;

    // The writer as seen by the first read of the current block, so every channel of a block
    // agrees on how much fresh audio there is.
    SharedCaptureLayout::Ring snapshot;
    bool hasSnapshot = false;
    bool waitingForWriter = false;
    int lastBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedMemoryReader)
};
