/*
 * amplitudeAt runs a Goertzel filter over one channel with a Hann window and divides by the
 * window's sum to get an amplitude; amplitudesByTenths applies it to consecutive tenth-second
 * slices, and median and peak summarise values or samples.
 */
#include "ToneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ToneAnalysis
{
    double amplitudeAt (const std::vector<float>& interleaved, int numChannels, int channel,
                        double frequency, double sampleRate)
    {
        const auto numFrames = (int) (interleaved.size() / (size_t) numChannels);

        // Below 2 frames the window's denominator, numFrames - 1, would be zero.
        if (numFrames < 2)
            return 0.0;

        const auto twoPi = 2.0 * M_PI;
        const auto coefficient = 2.0 * std::cos (twoPi * frequency / sampleRate);
        double previous = 0.0, beforePrevious = 0.0, windowSum = 0.0;

        for (int i = 0; i < numFrames; ++i)
        {
            // Hann window: 0 at the first and last frame and 1 in the middle.
            const auto window = 0.5 - 0.5 * std::cos (twoPi * i / (numFrames - 1));
            const auto current = window * interleaved[(size_t) (i * numChannels + channel)] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
            windowSum += window;
        }

        // The squared magnitude of the bin, clamped at 0 against rounding. A sine of amplitude A
        // gives a magnitude of about A × windowSum / 2, so 2 × sqrt(power) / windowSum reads about
        // A.
        const auto power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        return 2.0 * std::sqrt (std::max (0.0, power)) / windowSum;
    }

    float peak (const std::vector<float>& interleaved, int numChannels, int channel)
    {
        float largest = 0.0f;

        for (size_t i = (size_t) channel; i < interleaved.size(); i += (size_t) numChannels)
            largest = std::max (largest, std::abs (interleaved[i]));

        return largest;
    }

    std::vector<double> amplitudesByTenths (const std::vector<float>& interleaved, int numChannels, int channel,
                                            double frequency, double sampleRate)
    {
        std::vector<double> levels;
        // At 48000 Hz a tenth is 4800 frames, or 9600 stereo samples; a last slice shorter than
        // that is dropped.
        const auto step = (size_t) (sampleRate / 10.0) * (size_t) numChannels;

        for (size_t start = 0; start + step <= interleaved.size(); start += step)
        {
            const std::vector<float> part (interleaved.begin() + (std::ptrdiff_t) start,
                                           interleaved.begin() + (std::ptrdiff_t) (start + step));
            levels.push_back (amplitudeAt (part, numChannels, channel, frequency, sampleRate));
        }

        return levels;
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        // With an even count the upper of the two middle values is taken: {1, 2, 3, 4} gives 3.
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) (values.size() / 2), values.end());
        return values[values.size() / 2];
    }
}
