#include "RecordingBuffer.h"
#include "AsymmetricFence.h"
#include "PeakMeasure.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

struct RecordingBuffer::Chunk
{
    // Zeroed by writing, not by calloc: the pages are then committed here on the message thread,
    // and the audio thread's first write into them does not fault. A stereo chunk is exactly one
    // huge page where the system grants them: the audio thread then walks the page tables once
    // per chunk instead of once for every 4 KB of each channel, and making the chunk faults once.
    explicit Chunk (int channels)
        : numChannels (channels),
          numBytes (roundedUpToHugePages ((size_t) channels * (size_t) framesPerChunk * sizeof (float))),
          samples (static_cast<float*> (std::aligned_alloc (hugePageBytes, numBytes)))
    {
        if (samples == nullptr)
            throw std::bad_alloc();

        madvise (samples.get(), numBytes, MADV_HUGEPAGE);
        juce::FloatVectorOperations::clear (samples.get(), channels * framesPerChunk);
    }

    float* channel (int index) const noexcept { return samples.get() + (size_t) index * (size_t) framesPerChunk; }

    static constexpr size_t hugePageBytes = size_t (2) << 20;

    static constexpr size_t roundedUpToHugePages (size_t bytes) noexcept
    {
        return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    }

    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };

    const int numChannels;
    const size_t numBytes;
    const std::unique_ptr<float, Free> samples;
};

// Marks a read in progress, so that a clear keeps the chunks it retires alive. Sequentially
// consistent on both sides: a clear that sees no read after emptying the table knows that any
// later read finds the table empty.
class RecordingBuffer::ScopedAccess
{
public:
    explicit ScopedAccess (std::atomic<int>& counterToUse) noexcept : counter (counterToUse) { ++counter; }
    ~ScopedAccess() { --counter; }

private:
    std::atomic<int>& counter;

    JUCE_DECLARE_NON_COPYABLE (ScopedAccess)
};

RecordingBuffer::RecordingBuffer (int initialNumChannels)
    : table (std::make_unique<std::atomic<Chunk*>[]> ((size_t) maxChunks)),
      numChannels (juce::jmax (1, initialNumChannels))
{
    for (int i = 0; i < maxChunks; ++i)
        table[(size_t) i].store (nullptr);
}

RecordingBuffer::~RecordingBuffer() = default;

void RecordingBuffer::prepareRoom (juce::int64 framesAhead)
{
    freeRetiredChunks();

    const auto needed = getNumFrames() + framesAhead;
    auto count = numChunks.load();

    while ((juce::int64) count * framesPerChunk < needed && count < maxChunks)
    {
        ownedChunks.push_back (std::make_unique<Chunk> (numChannels.load()));
        table[(size_t) count].store (ownedChunks.back().get(), std::memory_order_release);
        numChunks.store (++count, std::memory_order_release);
    }
}

void RecordingBuffer::clear (juce::int64 framesAhead)
{
    // The new recording's chunks are made while the old ones still serve the take.
    std::vector<std::unique_ptr<Chunk>> fresh;

    for (juce::int64 room = 0; room < framesAhead && (int) fresh.size() < maxChunks; room += framesPerChunk)
        fresh.push_back (std::make_unique<Chunk> (numChannels.load()));

    const auto oldCount = (int) ownedChunks.size();
    const auto newCount = (int) fresh.size();

    // Whatever generation an append reads, the table holds room for it while the generation
    // moves on: an append of the old generation may write into a fresh chunk, which the new
    // recording overwrites before its length covers those frames. Without new room the table
    // empties first, and an append that sees the new generation finds no room.
    for (int i = 0; i < newCount; ++i)
        table[(size_t) i].store (fresh[(size_t) i].get(), std::memory_order_release);

    numChunks.store (newCount > 0 ? juce::jmax (oldCount, newCount) : 0);
    generation.fetch_add (1);
    numChunks.store (newCount);

    for (int i = newCount; i < oldCount; ++i)
        table[(size_t) i].store (nullptr);

    for (auto& chunk : ownedChunks)
        retiredChunks.push_back (std::move (chunk));

    ownedChunks = std::move (fresh);
    freeRetiredChunks();
}

void RecordingBuffer::setNumChannels (int newNumChannels)
{
    newNumChannels = juce::jmax (1, newNumChannels);

    if (newNumChannels == numChannels.load())
        return;

    clear();
    numChannels.store (newNumChannels);
}

juce::int64 RecordingBuffer::takeDroppedFrames() noexcept
{
    return framesDropped.exchange (0);
}

void RecordingBuffer::freeRetiredChunks()
{
    // The fence pairs with the one an append makes after raising its flag: either the append
    // finds the table emptied, or its flag is seen here.
    if (! retiredChunks.empty() && AsymmetricFence::heavy()
        && accessesInProgress.load() == 0 && ! appending.load (std::memory_order_acquire))
        retiredChunks.clear();
}

juce::int64 RecordingBuffer::lengthOf (juce::uint64 word, juce::uint64 currentGeneration) noexcept
{
    // Compared in the width the word stores: the counter itself runs on past it.
    return (word >> lengthBits) == (currentGeneration & generationMask) ? (juce::int64) (word & lengthMask) : 0;
}

juce::uint64 RecordingBuffer::makeLengthWord (juce::int64 length, juce::uint64 currentGeneration) noexcept
{
    return (currentGeneration << lengthBits) | ((juce::uint64) length & lengthMask);
}

juce::int64 RecordingBuffer::getNumFrames() const noexcept
{
    const auto current = generation.load (std::memory_order_acquire);
    return lengthOf (lengthAndGeneration.load (std::memory_order_acquire), current);
}

juce::int64 RecordingBuffer::getCapacity() const noexcept
{
    return (juce::int64) numChunks.load (std::memory_order_acquire) * framesPerChunk;
}

// Walks [start, start + numFrames) chunk by chunk: fn (chunk or null, offset in chunk, offset in
// the span, length).
template <typename PieceFunction>
void RecordingBuffer::forEachPiece (juce::int64 start, int numFrames, PieceFunction&& fn) const noexcept
{
    for (int done = 0; done < numFrames;)
    {
        const auto frame = start + done;
        const auto chunkIndex = frame / framesPerChunk;
        const auto offset = (int) (frame % framesPerChunk);
        const auto length = juce::jmin (numFrames - done, framesPerChunk - offset);
        const auto* chunk = chunkIndex < maxChunks ? table[(size_t) chunkIndex].load() : nullptr;

        fn (chunk, offset, done, length);
        done += length;
    }
}

bool RecordingBuffer::beginAppend (int numFrames) noexcept
{
    if (numFrames <= 0)
        return false;

    // The generation first: a clear moves it on only once the table holds the new recording's
    // room, or nothing.
    const auto current = generation.load (std::memory_order_acquire);
    const auto start = lengthOf (lengthAndGeneration.load (std::memory_order_relaxed), current);

    // Raised before the table is looked at, so a clear keeps the chunks this block may pick up.
    appending.store (true, std::memory_order_relaxed);
    AsymmetricFence::light();

    if (start + numFrames > getCapacity())
    {
        // Out of room, unless a clear came in between (then the block belongs to nobody).
        if (generation.load() == current)
            framesDropped.fetch_add (numFrames, std::memory_order_relaxed);

        appending.store (false, std::memory_order_release);
        return false;
    }

    appendGeneration = current;
    appendStart = start;
    appendFrames = numFrames;
    return true;
}

float RecordingBuffer::writePiece (int channel, int blockOffset, const float* source, int numFrames) noexcept
{
    numFrames = juce::jmin (numFrames, appendFrames - blockOffset);

    if (numFrames <= 0 || blockOffset < 0)
        return 0.0f;

    float peak = 0.0f;

    forEachPiece (appendStart + blockOffset, numFrames, [&] (const Chunk* chunk, int offset, int pieceOffset, int length)
    {
        // A chunk a clear took away meanwhile: the block is dropped, but its peak still counts.
        auto* dest = chunk != nullptr && channel < chunk->numChannels ? chunk->channel (channel) + offset : nullptr;

        if (source == nullptr)
        {
            if (dest != nullptr)
                juce::FloatVectorOperations::clear (dest, length);
        }
        else
        {
            const auto piecePeak = dest != nullptr ? PeakMeasure::copy (dest, source + pieceOffset, length)
                                                   : PeakMeasure::of (source + pieceOffset, length);
            peak = juce::jmax (peak, piecePeak);
        }
    });

    return peak;
}

bool RecordingBuffer::endAppend() noexcept
{
    const auto newLength = appendStart + appendFrames;
    lengthAndGeneration.store (makeLengthWord (newLength, appendGeneration), std::memory_order_release);

    // The room a block of the same size fills two blocks from now is fetched into the cache, so
    // its stores do not wait for memory last touched when its chunk was made (the block after
    // this one was fetched by the previous append).
    forEachPiece (newLength + appendFrames, appendFrames, [] (const Chunk* chunk, int offset, int, int length)
    {
        if (chunk == nullptr)
            return;

        constexpr int floatsPerLine = 16;

        for (int ch = 0; ch < chunk->numChannels; ++ch)
            for (int i = 0; i < length; i += floatsPerLine)
                __builtin_prefetch (chunk->channel (ch) + offset + i, 1, 3);
    });

    appending.store (false, std::memory_order_release);

    return appendStart == 0;
}

bool RecordingBuffer::append (const juce::AudioBuffer<float>& source, int numFrames) noexcept
{
    numFrames = juce::jmin (numFrames, source.getNumSamples());

    if (! beginAppend (numFrames))
        return false;

    for (int ch = 0; ch < numChannels.load(); ++ch)
        writePiece (ch, 0, ch < source.getNumChannels() ? source.getReadPointer (ch) : nullptr, numFrames);

    endAppend();
    return true;
}

void RecordingBuffer::read (juce::AudioBuffer<float>& dest, int destStart, juce::int64 sourceStart, int numFrames) const noexcept
{
    numFrames = juce::jmin (numFrames, dest.getNumSamples() - destStart);

    if (numFrames <= 0)
        return;

    if (sourceStart < 0)
    {
        const auto before = (int) juce::jmin ((juce::int64) numFrames, -sourceStart);
        dest.clear (destStart, before);
        read (dest, destStart + before, 0, numFrames - before);
        return;
    }

    const ScopedAccess access (accessesInProgress);

    const auto readable = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numFrames, getNumFrames() - sourceStart);

    forEachPiece (sourceStart, readable, [&dest, destStart] (const Chunk* chunk, int offset, int destOffset, int length)
    {
        for (int ch = 0; ch < dest.getNumChannels(); ++ch)
        {
            auto* out = dest.getWritePointer (ch, destStart + destOffset);

            if (chunk != nullptr && ch < chunk->numChannels)
                juce::FloatVectorOperations::copy (out, chunk->channel (ch) + offset, length);
            else
                juce::FloatVectorOperations::clear (out, length);
        }
    });

    if (readable < numFrames)
        dest.clear (destStart + readable, numFrames - readable);
}
