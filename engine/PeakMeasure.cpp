#include "PeakMeasure.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    // One loop for both: with Copy false the stores are compiled out.
    template <bool Copy>
    float measure (float* dest, const float* source, int numSamples) noexcept
    {
        int i = 0;
        float peak = 0.0f;

       #if defined (__SSE2__)
        const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto peakA = _mm_setzero_ps(), peakB = _mm_setzero_ps();

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto a = _mm_loadu_ps (source + i);
            const auto b = _mm_loadu_ps (source + i + 4);

            if constexpr (Copy)
            {
                _mm_storeu_ps (dest + i, a);
                _mm_storeu_ps (dest + i + 4, b);
            }

            peakA = _mm_max_ps (peakA, _mm_and_ps (a, absMask));
            peakB = _mm_max_ps (peakB, _mm_and_ps (b, absMask));
        }

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_max_ps (peakA, peakB));
        peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
       #endif

        for (; i < numSamples; ++i)
        {
            if constexpr (Copy)
                dest[i] = source[i];

            peak = std::max (peak, std::abs (source[i]));
        }

        return peak;
    }
}

float PeakMeasure::copy (float* dest, const float* source, int numSamples) noexcept
{
    return measure<true> (dest, source, numSamples);
}

float PeakMeasure::of (const float* source, int numSamples) noexcept
{
    return measure<false> (nullptr, source, numSamples);
}
