#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Reads WAV files chunk by chunk, as a strict reader would, and writes test tones. */
class WavTestFile
{
public:
    struct Contents
    {
        bool valid = false;
        int formatTag = 0;          // 3: IEEE float; 0xFFFE: extensible (see subFormatTag)
        int subFormatTag = 0;
        int numChannels = 0;
        int sampleRate = 0;
        int bitsPerSample = 0;
        juce::StringArray chunkIds;
        std::vector<float> samples;  // interleaved, when the data are 32-bit float
    };

    /** Walks the RIFF chunks from the start of the file (never assuming where "data" is). */
    static Contents read (const juce::File& file);

    /** Writes a 16-bit sine tone of the given length with JUCE's WAV writer. */
    static bool writeTone (const juce::File& file, double sampleRate, int numChannels, double frequency, double seconds);
};
