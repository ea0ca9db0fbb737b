#include "BenchmarkRatios.h"
#include "RecordingWavWriter.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr juce::int64 numFrames = 60 * 48000;
    constexpr size_t rawBlockBytes = 65536;
}

// Writing a 60-second stereo recording as a WAV file, next to a raw write of the same number of
// bytes into the same kind of folder, each measured on its own. The goal is at least half the raw
// speed: the WAV write takes at most twice the raw write's time.
struct SixtySecondsOfStereo
{
    SixtySecondsOfStereo()
    {
        recording.prepareRoom (numFrames);
        juce::AudioBuffer<float> block (2, 4800);
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);

        for (juce::int64 done = 0; done < numFrames; done += block.getNumSamples())
            recording.append (block, block.getNumSamples());

        rawBytes.setSize ((size_t) numFrames * 2 * sizeof (float));
        random.fillBitsRandomly (rawBytes.getData(), rawBytes.getSize());
        folder.getFile().createDirectory();
    }

    ~SixtySecondsOfStereo() { folder.getFile().deleteRecursively(); }

    RecordingBuffer recording { 2 };
    juce::MemoryBlock rawBytes;
    juce::TemporaryFile folder;
};

static void BM_WavWriting (benchmark::State& state)
{
    SixtySecondsOfStereo data;
    const auto file = data.folder.getFile().getChildFile ("take.wav");

    for (auto _ : state)
    {
        state.PauseTiming();
        file.deleteFile();      // each write makes a new file; removing the last is not measured
        state.ResumeTiming();

        if (const auto result = RecordingWavWriter::write (data.recording, 0, numFrames, sampleRate, file); result.failed())
            state.SkipWithError (result.getErrorMessage().toRawUTF8());
    }
}

static void BM_RawWriting (benchmark::State& state)
{
    SixtySecondsOfStereo data;
    int fileNumber = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        data.folder.getFile().getChildFile ("raw" + juce::String (fileNumber) + ".bin").deleteFile();
        const auto file = data.folder.getFile().getChildFile ("raw" + juce::String (++fileNumber) + ".bin");
        state.ResumeTiming();

        // Through the same kind of buffered stream, in the blocks the WAV writer hands over.
        juce::FileOutputStream out (file, 16384);
        const auto* bytes = static_cast<const char*> (data.rawBytes.getData());

        for (size_t done = 0; done < data.rawBytes.getSize(); done += rawBlockBytes)
            out.write (bytes + done, juce::jmin (rawBlockBytes, data.rawBytes.getSize() - done));

        out.flush();
    }
}

BENCHMARK (BM_WavWriting)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();
BENCHMARK (BM_RawWriting)->Unit (benchmark::kMillisecond)->Iterations (10)->UseRealTime();

static const BenchmarkRatio wavRatio ("BM_WavWriting/iterations:10/real_time", "BM_RawWriting/iterations:10/real_time", 2.0);
