#include "RecordingWavWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr juce::int64 numFrames = 60 * 48000;

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
}

// Writing a 60-second stereo recording as a WAV file, next to a raw write of the same number of
// bytes into the same folder. "speedOfRaw" is raw time / WAV time (the goal is at least 0.5).
static void WavWritingOfSixtySecondsStereo (benchmark::State& state)
{
    RecordingBuffer recording (2);
    recording.prepareRoom (numFrames);
    juce::AudioBuffer<float> block (2, 4800);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, random.nextFloat() - 0.5f);

    for (juce::int64 done = 0; done < numFrames; done += block.getNumSamples())
        recording.append (block, block.getNumSamples());

    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto wavFile = folder.getFile().getChildFile ("take.wav");
    const auto rawFile = folder.getFile().getChildFile ("raw.bin");

    juce::MemoryBlock rawBytes ((size_t) numFrames * 2 * sizeof (float));
    random.fillBitsRandomly (rawBytes.getData(), rawBytes.getSize());
    double wavSeconds = 0.0, rawSeconds = 0.0;

    for (auto _ : state)
    {
        // Each side writes a new file; removing the previous one is not part of either figure.
        wavFile.deleteFile();
        rawFile.deleteFile();

        auto start = std::chrono::steady_clock::now();
        {
            juce::FileOutputStream out (rawFile, 16384);
            out.write (rawBytes.getData(), rawBytes.getSize());
            out.flush();
        }
        rawSeconds += secondsSince (start);

        start = std::chrono::steady_clock::now();
        const auto result = RecordingWavWriter::write (recording, 0, numFrames, sampleRate, wavFile);
        wavSeconds += secondsSince (start);

        if (result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }

    state.counters["wavMs"] = 1000.0 * wavSeconds / (double) state.iterations();
    state.counters["rawMs"] = 1000.0 * rawSeconds / (double) state.iterations();
    state.counters["speedOfRaw"] = rawSeconds / wavSeconds;
}

BENCHMARK (WavWritingOfSixtySecondsStereo)->Unit (benchmark::kMillisecond)->Iterations (10);
