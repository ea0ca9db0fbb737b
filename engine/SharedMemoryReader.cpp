#include "SharedMemoryReader.h"

#include <algorithm>

using SharedCaptureLayout::Ring;

SharedMemoryReader::SharedMemoryReader (const juce::String& bufferName)
    : region (SharedCaptureLayout::posixName (bufferName), SharedCaptureLayout::objectSize)
{
    // Made on the message thread: the audio thread's first lap around the ring then finds every
    // page of it mapped, where it would otherwise fault on each new page.
    region.populate ((size_t) (SharedCaptureLayout::descOffset + SharedCaptureLayout::descBytes));
}

bool SharedMemoryReader::readyToBeReadFrom()
{
    // An object too small for even the header counts as no mapping.
    return region.getData() != nullptr
        && region.getSize() >= (size_t) (SharedCaptureLayout::descOffset + SharedCaptureLayout::dataOffset);
}

Ring SharedMemoryReader::currentRing() const noexcept
{
    return SharedCaptureLayout::readRing (region.getData(), region.getSize());
}

int64_t SharedMemoryReader::framesAvailable (const Ring& ring) const noexcept
{
    const auto n = (int64_t) ring.numSamples;

    if (lastReadPosition > n)
        return -1;

    // Positions along two laps, so a reader at the end of lap 0 sits just behind a writer at the
    // start of lap 1.
    const auto writer = ring.writeLap * n + ring.writePos;
    const auto reader = readLap * n + lastReadPosition;
    // Both lie in [0, 2n]: one correction brings the difference into [0, 2n) without a division.
    auto lag = writer - reader;

    if (lag < 0)
        lag += 2 * n;

    // Further behind than the ring holds (or ahead of a writer that started over): lost track.
    return lag > n ? -1 : lag;
}

void SharedMemoryReader::moveBehindWriter (const Ring& ring, int64_t frames) noexcept
{
    const auto n = (int64_t) ring.numSamples;
    auto position = ring.writePos - juce::jlimit ((int64_t) 0, n - 1, frames);
    auto lap = ring.writeLap;

    if (position < 0)
    {
        position += n - 1;
        lap ^= 1;
    }

    lastReadPosition = (int) position;
    readLap = lap;
}

const Ring& SharedMemoryReader::blockRing() noexcept
{
    if (! hasSnapshot)
    {
        snapshot = currentRing();
        hasSnapshot = true;
    }

    return snapshot;
}

CaptureReadPointers SharedMemoryReader::getCaptureBufferReadPointers (int channel, int numFrames)
{
    CaptureReadPointers pieces;

    if (! readyToBeReadFrom() || numFrames <= 0)
        return pieces;

    const auto& ring = blockRing();
    int64_t fresh = 0;

    if (ring.isValid() && channel >= 0 && channel < ring.numChannels)
    {
        const auto available = framesAvailable (ring);
        const auto cushion = 2 * (int64_t) (lastBlockSize > 0 ? lastBlockSize : numFrames);

        if (waitingForWriter && available >= cushion)
            waitingForWriter = false;

        fresh = waitingForWriter ? 0 : juce::jlimit ((int64_t) 0, (int64_t) numFrames, available);
    }

    if (fresh > 0)
    {
        const auto start = lastReadPosition == ring.numSamples ? 0 : lastReadPosition;
        const auto toEnd = juce::jmin (fresh, (int64_t) ring.numSamples - start);
        const auto* samples = ring.channel (channel);

        pieces.add ({ channel, samples + start, (int) toEnd });
        pieces.add ({ channel, samples, (int) (fresh - toEnd) });
    }

    pieces.add ({ channel, nullptr, numFrames - (int) fresh });
    return pieces;
}

void SharedMemoryReader::updateLastReadPosition (int numRead, int blockSize)
{
    lastBlockSize = blockSize;

    if (! readyToBeReadFrom())
        return;

    const auto ring = blockRing();
    hasSnapshot = false;

    if (! ring.isValid())
        return;

    const auto available = framesAvailable (ring);

    if (available < 0)
    {
        moveBehindWriter (ring, 2 * (int64_t) blockSize);
        waitingForWriter = false;
        return;
    }

    const auto advance = waitingForWriter ? 0 : juce::jlimit ((int64_t) 0, (int64_t) juce::jmax (0, numRead), available);
    auto position = lastReadPosition + advance;

    if (position > ring.numSamples)
    {
        position -= ring.numSamples;
        readLap ^= 1;
    }

    lastReadPosition = (int) position;

    // Level with the writer: let it get ahead again before playing on.
    if (advance < numRead)
        waitingForWriter = true;
}

void SharedMemoryReader::setLastReadPositionNearCurrentAudio (int framesBehind, int extraFrames)
{
    if (! readyToBeReadFrom())
        return;

    const auto ring = currentRing();
    hasSnapshot = false;

    if (! ring.isValid())
        return;

    moveBehindWriter (ring, (int64_t) framesBehind + extraFrames);
    waitingForWriter = false;
}

void SharedMemoryReader::copyLatestFrames (int channel, float* destination, int numFrames) const
{
    if (numFrames <= 0)
        return;

    const auto ring = currentRing();

    if (! ring.isValid() || channel < 0 || channel >= ring.numChannels)
    {
        std::fill (destination, destination + numFrames, 0.0f);
        return;
    }

    // The frames below the published position are complete; the writer is a whole ring away
    // from overwriting them.
    const auto count = juce::jmin (numFrames, ring.numSamples);
    const auto silent = numFrames - count;
    const auto* samples = ring.channel (channel);
    const auto start = ring.writePos - count;

    std::fill (destination, destination + silent, 0.0f);

    if (start >= 0)
    {
        std::copy (samples + start, samples + ring.writePos, destination + silent);
    }
    else
    {
        std::copy (samples + ring.numSamples + start, samples + ring.numSamples, destination + silent);
        std::copy (samples, samples + ring.writePos, destination + silent - start);
    }
}
