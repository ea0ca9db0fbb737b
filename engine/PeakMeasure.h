#pragma once

/*  The peak (largest absolute sample value) of audio, taken in the same pass that copies it
    where there is a copy to make, so the audio thread reads each sample once.
*/
namespace PeakMeasure
{
    /** Copies numSamples samples from source to dest and returns their peak. */
    float copy (float* dest, const float* source, int numSamples) noexcept;

    /** The peak of numSamples samples. */
    float of (const float* source, int numSamples) noexcept;
}
