#include "ModernLNF.h"
#include "PlaybackVisualizer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of the process is counted, so a frame's allocations can be read off.
namespace
{
    std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// GCC's optimiser sees operator new's pointer reach free() and warns, not knowing that the two
// replacements belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

// One frame of the app recording page's level picture: the tick that copies the processor's
// 512-sample block, then the paint of 512 lines into an 1100 x 300 picture. The counter
// "allocationsPerFrame" is the goal: 0.
static void LevelPictureFrame (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        const auto noDaemon = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv-no-daemon");
        NewProjectAudioProcessor processor (noDaemon, 0, "qvBenchLevel" + juce::String (juce::Random().nextInt64()));
        processor.setPlayConfigDetails (0, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        ModernLNF lnf;
        PlaybackVisualizer visualizer (processor);
        visualizer.setLookAndFeel (&lnf);
        visualizer.setSize (1100, 300);

        juce::Image picture (juce::Image::ARGB, 1100, 300, true);
        juce::Graphics g (picture);

        // The first frame sizes the copy; the frames after it are the steady state.
        visualizer.timerCallback();
        visualizer.paint (g);

        const auto before = allocations.load();
        long frames = 0;

        for (auto _ : state)
        {
            visualizer.timerCallback();
            visualizer.paint (g);
            benchmark::DoNotOptimize (picture.getPixelData());
            ++frames;
        }

        state.counters["allocationsPerFrame"] = (double) (allocations.load() - before) / (double) frames;
        visualizer.setLookAndFeel (nullptr);
    }
}
BENCHMARK (LevelPictureFrame)->Unit (benchmark::kMicrosecond);
