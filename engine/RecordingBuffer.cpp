#include "RecordingBuffer.h"

struct RecordingBuffer::Chunk
{
    // Zeroed by writing, not by calloc: the pages are then committed here on the message thread,
    // and the audio thread's first write into them does not fault.
    explicit Chunk (int channels)
        : numChannels (channels),
          samples ((size_t) channels * (size_t) framesPerChunk)
    {
        juce::FloatVectorOperations::clear (samples.get(), channels * framesPerChunk);
    }

    float* channel (int index) const noexcept    { return samples.get() + (size_t) index * (size_t) framesPerChunk; }

    const int numChannels;
    juce::HeapBlock<float> samples;
};

// Marks an append or a read in progress, so that a clear keeps the chunks it retires alive.
// Sequentially consistent on both sides: a clear that sees no access after emptying the table
// knows that any later access finds the table empty.
class RecordingBuffer::ScopedAccess
{
public:
    explicit ScopedAccess (std::atomic<int>& counterToUse) noexcept : counter (counterToUse)   { ++counter; }
    ~ScopedAccess()                                                                            { --counter; }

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

void RecordingBuffer::clear()
{
    const auto nextGeneration = (lengthAndGeneration.load() >> lengthBits) + 1;
    lengthAndGeneration.store (nextGeneration << lengthBits);
    numChunks.store (0);

    for (size_t i = 0; i < ownedChunks.size(); ++i)
        table[i].store (nullptr);

    for (auto& chunk : ownedChunks)
        retiredChunks.push_back (std::move (chunk));

    ownedChunks.clear();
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

void RecordingBuffer::freeRetiredChunks()
{
    if (accessesInProgress.load() == 0)
        retiredChunks.clear();
}

juce::int64 RecordingBuffer::getNumFrames() const noexcept
{
    return (juce::int64) (lengthAndGeneration.load (std::memory_order_acquire) & lengthMask);
}

juce::int64 RecordingBuffer::getCapacity() const noexcept
{
    return (juce::int64) numChunks.load (std::memory_order_acquire) * framesPerChunk;
}

// Walks [start, start + numFrames) chunk by chunk: fn (chunk or null, offset in chunk, offset in
// the span, length). Stops early when fn returns false.
template <typename PieceFunction>
bool RecordingBuffer::forEachPiece (juce::int64 start, int numFrames, PieceFunction&& fn) const noexcept
{
    for (int done = 0; done < numFrames;)
    {
        const auto frame = start + done;
        const auto chunkIndex = frame / framesPerChunk;
        const auto offset = (int) (frame % framesPerChunk);
        const auto length = juce::jmin (numFrames - done, framesPerChunk - offset);
        const auto* chunk = chunkIndex < maxChunks ? table[(size_t) chunkIndex].load() : nullptr;

        if (! fn (chunk, offset, done, length))
            return false;

        done += length;
    }

    return true;
}

bool RecordingBuffer::append (const juce::AudioBuffer<float>& source, int numFrames) noexcept
{
    numFrames = juce::jmin (numFrames, source.getNumSamples());

    if (numFrames <= 0)
        return false;

    const ScopedAccess access (accessesInProgress);

    auto before = lengthAndGeneration.load (std::memory_order_acquire);
    const auto start = (juce::int64) (before & lengthMask);

    if (start + numFrames > getCapacity())
        return false;

    const auto copied = forEachPiece (start, numFrames, [&source] (const Chunk* chunk, int offset, int sourceOffset, int length)
    {
        if (chunk == nullptr)
            return false;

        for (int ch = 0; ch < chunk->numChannels; ++ch)
        {
            if (ch < source.getNumChannels())
                juce::FloatVectorOperations::copy (chunk->channel (ch) + offset, source.getReadPointer (ch, sourceOffset), length);
            else
                juce::FloatVectorOperations::clear (chunk->channel (ch) + offset, length);
        }

        return true;
    });

    return copied && lengthAndGeneration.compare_exchange_strong (before, before + (juce::uint64) numFrames,
                                                                  std::memory_order_release, std::memory_order_relaxed);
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

        return true;
    });

    if (readable < numFrames)
        dest.clear (destStart + readable, numFrames - readable);
}
