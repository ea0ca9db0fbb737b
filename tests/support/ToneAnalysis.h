#pragma once

#include <vector>

/*  Measures tones in recorded audio, for tests that check what a capture carries.

    Samples are interleaved frames; one channel is measured. The amplitude of a frequency is
    estimated with a Hann-windowed single-bin DFT (Goertzel), so a sine of amplitude A at that
    frequency reads about A, and a sine at a frequency a few bins away reads close to 0.
*/
namespace ToneAnalysis
{
    double amplitudeAt (const std::vector<float>& interleaved, int numChannels, int channel,
                        double frequency, double sampleRate);

    /** Largest absolute sample of one channel. */
    float peak (const std::vector<float>& interleaved, int numChannels, int channel);
}
