#include "../../tests/ui/WaveformRig.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int viewWidth = 1100, viewHeight = 100;

    /** A view over a finished take of the given length, painted once before the timing starts so
        that both lengths are measured with their paths' storage in place. The take is noise, so
        that the points taken at either length's step draw the same kind of jagged line (a tone
        sampled at some steps would draw a calmer one, which costs less to stroke). */
    void paintRecording (benchmark::State& state, double seconds)
    {
        WaveformRig rig;
        rig.view.setBounds (0, 0, viewWidth, viewHeight);

        const auto numFrames = (juce::int64) (seconds * WaveformRig::sampleRate);
        juce::AudioBuffer<float> block (2, WaveformRig::blockSize);

        juce::Random random (42);

        for (int i = 0; i < block.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, random.nextFloat() - 0.5f);

        rig.processor.setRecording (true);
        rig.processor.recordBuffer.prepareRoom (numFrames);

        for (juce::int64 done = 0; done < numFrames; done += WaveformRig::blockSize)
            rig.processor.recordBuffer.append (block, (int) juce::jmin ((juce::int64) WaveformRig::blockSize, numFrames - done));

        rig.processor.setRecording (false);

        juce::Image picture (juce::Image::ARGB, viewWidth, viewHeight, true);
        juce::Graphics g (picture);
        rig.view.paint (g);

        for (auto _ : state)
        {
            rig.view.paint (g);
            benchmark::DoNotOptimize (picture.getPixelData());
        }

        state.counters["frames"] = (double) rig.processor.getRecordedLength();
    }
}

// The paint of the recording's waveform on an 1100-pixel view, for a second and for an hour of
// recorded audio: it takes a fixed number of points whatever the length, so the hour may cost at
// most half as much again as the second.
static void BM_WaveformPaintOneSecond (benchmark::State& state) { paintRecording (state, 1.0); }
static void BM_WaveformPaintOneHour (benchmark::State& state) { paintRecording (state, 3600.0); }

BENCHMARK (BM_WaveformPaintOneSecond)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WaveformPaintOneHour)->Unit (benchmark::kMicrosecond);

static const BenchmarkRatio waveformRatio ("BM_WaveformPaintOneHour", "BM_WaveformPaintOneSecond", 1.5);
