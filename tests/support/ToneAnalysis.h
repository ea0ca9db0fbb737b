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

    /** The amplitude in each tenth of a second. A loaded machine may drop a moment of a take,
        which breaks the tone's phase across the whole take but leaves most tenths whole. */
    std::vector<double> amplitudesByTenths (const std::vector<float>& interleaved, int numChannels, int channel,
                                            double frequency, double sampleRate);

    /** The median of the values (0 for none). */
    double median (std::vector<double> values);

    /** Largest absolute sample of one channel. */
    float peak (const std::vector<float>& interleaved, int numChannels, int channel);
}
