#include "PeakMeasure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr uint32_t magnitudeMask = 0x7fffffffu;
    constexpr uint32_t infinityBits = 0x7f800000u;

#if defined(__x86_64__) && defined(__OPTIMIZE__) && ! defined(__SANITIZE_ADDRESS__)
    // The widest vectors the processor has, chosen once when the program loads.
 #define QV_PEAK_CLONES __attribute__ ((target_clones ("avx512f", "avx2", "default")))
#else
 #define QV_PEAK_CLONES
#endif

    // The magnitudes of finite floats order like their bit patterns as unsigned integers, and an
    // integer maximum can be taken in any order, so this loop vectorises to the full vector width
    // (a float maximum cannot be reordered because of NaN). With Copy false the stores are
    // compiled out.
    template <bool Copy>
    inline uint32_t largestMagnitudeBits (float* dest, const float* source, int numSamples) noexcept
    {
        uint32_t largest = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, source + i, sizeof (bits));

            if constexpr (Copy)
                std::memcpy (dest + i, &bits, sizeof (bits));

            largest = std::max (largest, bits & magnitudeMask);
        }

        return largest;
    }

    QV_PEAK_CLONES uint32_t copyMeasuring (float* dest, const float* source, int numSamples) noexcept
    {
        return largestMagnitudeBits<true> (dest, source, numSamples);
    }

    QV_PEAK_CLONES uint32_t measuring (const float* source, int numSamples) noexcept
    {
        return largestMagnitudeBits<false> (nullptr, source, numSamples);
    }

    // A NaN counts as an infinite peak: the audio is broken, and that must not read as silence.
    float asPeak (uint32_t bits) noexcept
    {
        bits = std::min (bits, infinityBits);
        float peak;
        std::memcpy (&peak, &bits, sizeof (peak));
        return peak;
    }
}

float PeakMeasure::copy (float* dest, const float* source, int numSamples) noexcept
{
    return asPeak (copyMeasuring (dest, source, numSamples));
}

float PeakMeasure::of (const float* source, int numSamples) noexcept
{
    return asPeak (measuring (source, numSamples));
}
