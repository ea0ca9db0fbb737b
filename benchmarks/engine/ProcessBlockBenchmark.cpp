#include "NewProjectAudioProcessor.h"
#include "SharedCaptureWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <unistd.h>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
}

// processBlock for a 512-frame stereo block while capturing and recording, next to a plain copy
// of the same block in the same run. "ratio" is processBlock time / copy time.
static void ProcessBlockWhileRecording (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto bufferName = "qvBenchRing" + juce::String (getpid());
    const auto noDaemon = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv-no-daemon");

    SharedCaptureWriter writer (bufferName);
    NewProjectAudioProcessor processor (noDaemon, 0, bufferName);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.IPMConnectionMade();
    processor.captureEnabled = true;
    processor.setRecording (true);

    juce::AudioBuffer<float> output (2, blockSize), copy (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> interleaved ((size_t) blockSize * 2, 0.25f);
    double processSeconds = 0.0, copySeconds = 0.0;
    int blocks = 0;

    for (auto _ : state)
    {
        writer.write (interleaved.data(), blockSize, 2);

        auto start = std::chrono::steady_clock::now();
        processor.processBlock (output, midi);
        processSeconds += secondsSince (start);

        start = std::chrono::steady_clock::now();
        for (int ch = 0; ch < 2; ++ch)
            copy.copyFrom (ch, 0, output, ch, 0, blockSize);
        benchmark::DoNotOptimize (copy.getReadPointer (0));
        copySeconds += secondsSince (start);

        // The message thread's part, outside the timing: room ahead, and a fresh recording now
        // and then so memory stays bounded.
        if (++blocks % 256 == 0)
        {
            if (processor.getRecordedLength() > (juce::int64) sampleRate * 60)
                processor.clearRecordingBuffer();

            processor.recordBuffer.prepareRoom ((juce::int64) sampleRate * 5);
        }
    }

    state.counters["processBlockNs"] = 1.0e9 * processSeconds / (double) state.iterations();
    state.counters["copyNs"] = 1.0e9 * copySeconds / (double) state.iterations();
    state.counters["ratio"] = processSeconds / copySeconds;
}

BENCHMARK (ProcessBlockWhileRecording)->Iterations (200000);
