#include "SharedCaptureLayout.h"

#include <cstddef>
#include <utility>

namespace SharedCaptureLayout
{

    juce::String posixName (const juce::String& name)
    {
        return "/jshm" + juce::File::createLegalFileName (name);
    }

// writePos and writeLap sit side by side in one aligned 8-byte word, so they are published and
// read together: a reader never sees the lap of one callback with the position of another.
// The memory is another process's, never constructed as std::atomic here, hence the built-ins.
    using PositionWord = uint64_t __attribute__ ((may_alias));

    static_assert (offsetof (SharedCaptureHeader, writePos) == 0 && offsetof (SharedCaptureHeader, writeLap) == 4,
                   "the position pair is one little-endian 8-byte word");

    void publishPosition (SharedCaptureHeader& header, int32_t writePos, int32_t writeLap) noexcept
    {
        const auto word = (PositionWord) (uint32_t) writePos | ((PositionWord) (uint32_t) writeLap << 32);
        __atomic_store_n (reinterpret_cast<PositionWord*> (&header.writePos), word, __ATOMIC_RELEASE);
    }

    static std::pair<int32_t, int32_t> loadPosition (const SharedCaptureHeader& header) noexcept
    {
        const auto word = __atomic_load_n (reinterpret_cast<const PositionWord*> (&header.writePos), __ATOMIC_ACQUIRE);
        return { (int32_t) (uint32_t) word, (int32_t) (uint32_t) (word >> 32) };
    }

    Ring readRing (const void* mapping, size_t mappedSize) noexcept
    {
        Ring ring;

        if (mapping == nullptr || mappedSize < (size_t) (descOffset + dataOffset))
            return ring;

        auto& header = *static_cast<const SharedCaptureHeader*> (mapping);
        const auto size = (int64_t) mappedSize;

    // Positions first: whatever they cover was written before them.
        const auto [pos, lap] = loadPosition (header);

        const auto offset = header.descOffset;

        if (offset < (int64_t) sizeof (SharedCaptureHeader) || offset % 8 != 0 || offset > size - (int64_t) sizeof (SharedCaptureDesc))
            return ring;

        auto* base = static_cast<const char*> (mapping);
        auto& desc = *reinterpret_cast<const SharedCaptureDesc*> (base + offset);
        const auto frames = (int64_t) desc.numSamples;
        const auto channels = (int64_t) desc.numChannels;
        const auto data = desc.dataOffset;

        if (frames <= 0 || channels <= 0 || data < (int64_t) sizeof (SharedCaptureDesc) || data % 4 != 0)
            return ring;

    // Every product stays far inside int64 once each factor is bounded by the mapping's size.
        const auto room = size - offset;

        if (data > room || frames > room || channels > room
            || channels * frames * (int64_t) sizeof (float) > room - data)
            return ring;

        if (pos < 0 || pos >= frames || (lap != 0 && lap != 1))
            return ring;

        ring.base = base;
        ring.channelStart = offset + data;
        ring.numSamples = (int32_t) frames;
        ring.numChannels = (int32_t) channels;
        ring.writePos = pos;
        ring.writeLap = lap;
        return ring;
    }

} // namespace SharedCaptureLayout
