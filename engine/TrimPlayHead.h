#pragma once

#include <juce_core/juce_core.h>

/** The trim range of the recording: where the preview rewinds to and stops, and which frames a
    saved file holds. */
struct TrimPlayHead
{
    float startFraction = 0.0f;
    float endFraction = 1.0f;
    juce::int64 startSample = 0;    // first frame of the range
    juce::int64 endSample = 0;      // the frame after the range's last one

    /** The range over a recording of recordedLength frames; the products are taken in single
        precision and truncated, as the range slider computes them. Past 2^24 frames a float
        can round above the length, so the frames are kept inside the recording. */
    static TrimPlayHead fromFractions (float start, float end, juce::int64 recordedLength) noexcept
    {
        const auto length = (float) recordedLength;
        const auto frame = [recordedLength] (float product)
        {
            return juce::jlimit ((juce::int64) 0, recordedLength, (juce::int64) product);
        };

        return { start, end, frame (start * length), frame (end * length) };
    }
};
