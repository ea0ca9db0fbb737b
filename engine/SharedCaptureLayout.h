#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*  The byte layout of the shared capture buffer that the daemon writes and the application reads.

    [0, 32)   SharedCaptureHeader: where the writer is, and where the descriptor lies
    [32, 48)  SharedCaptureDesc: the ring's shape
    [48, ...) planar float samples, numSamples frames per channel, channel after channel

    Both processes map the object at different addresses, so everything is located by offsets.
*/
struct SharedCaptureHeader
{
    int32_t writePos;       // next frame the writer fills
    int32_t writeLap;       // 0 or 1, toggled at every wrap of writePos
    int64_t descOffset;     // bytes from the start of the object to the descriptor
    int32_t descBytes;      // descriptor plus its sample data
    int32_t reserved;
    int64_t descAddress;    // the writer's own address of the descriptor: meaningless to anybody else
};

struct SharedCaptureDesc
{
    int32_t numSamples;     // frames per channel in the ring
    int32_t numChannels;
    int64_t dataOffset;     // bytes from the descriptor to channel 0's first sample
};

static_assert (sizeof (SharedCaptureHeader) == 32, "the header is 32 bytes on the wire");
static_assert (sizeof (SharedCaptureDesc) == 16, "the descriptor is 16 bytes on the wire");
static_assert (__atomic_always_lock_free (sizeof (uint64_t), nullptr), "positions are shared lock-free between processes");

namespace SharedCaptureLayout
{
    inline constexpr const char* bufferName = "kvAudioSharedBuffer";
    inline constexpr size_t objectSize = 5000000;
    inline constexpr int32_t numSamples = 220500;
    inline constexpr int32_t numChannels = 2;
    inline constexpr int64_t descOffset = (int64_t) sizeof (SharedCaptureHeader);
    inline constexpr int64_t dataOffset = (int64_t) sizeof (SharedCaptureDesc);
    inline constexpr int32_t descBytes = (int32_t) (dataOffset + (int64_t) numChannels * numSamples * (int64_t) sizeof (float));

    /** The POSIX name of the object for a buffer name. */
    juce::String posixName (const juce::String& name);

    /** The writer's position and lap, published together with release order, so the samples
        before them are visible first. */
    void publishPosition (SharedCaptureHeader&, int32_t writePos, int32_t writeLap) noexcept;

    /** The ring as a header describes it, every field checked against the mapped size.
        Invalid when the header is not written yet or describes anything outside the mapping. */
    struct Ring
    {
        const char* base = nullptr;
        int64_t channelStart = 0;   // byte offset of channel 0
        int32_t numSamples = 0;
        int32_t numChannels = 0;
        int32_t writePos = 0;
        int32_t writeLap = 0;

        bool isValid() const noexcept { return numSamples > 0 && numChannels > 0; }

        const float* channel (int c) const noexcept
        {
            return reinterpret_cast<const float*> (base + channelStart + (int64_t) c * numSamples * (int64_t) sizeof (float));
        }
    };

    /** Reads the header of a mapping of mappedSize bytes (acquire order on the positions). */
    Ring readRing (const void* mapping, size_t mappedSize) noexcept;
}
