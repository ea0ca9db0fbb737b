#include "NewProjectAudioProcessor.h"
#include "SharedCaptureWriter.h"

#include <benchmark/benchmark.h>

#include <atomic>

#include <chrono>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

// The audio thread must neither allocate nor lock: every malloc and every pthread mutex lock of
// this process passes through these, and those made on a thread inside processBlock are counted.
namespace
{
    thread_local bool insideProcessBlock = false;
    std::atomic<long> allocations { 0 }, mutexLocks { 0 };

    using MutexFunction = int (*) (pthread_mutex_t*);

    MutexFunction nextMutexFunction (const char* name)
    {
        return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
    }

    // Looked up before main(), long before anything is counted (the look-up may allocate).
    const MutexFunction realMutexLock = nextMutexFunction ("pthread_mutex_lock");
    const MutexFunction realMutexTryLock = nextMutexFunction ("pthread_mutex_trylock");

    void countAllocation()
    {
        if (insideProcessBlock)
            ++allocations;
    }
}

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);

    void* malloc (size_t size)                  { countAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)    { countAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* block, size_t size)    { countAllocation(); return __libc_realloc (block, size); }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (insideProcessBlock)
            ++mutexLocks;

        return realMutexLock (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        if (insideProcessBlock)
            ++mutexLocks;

        return realMutexTryLock (mutex);
    }
}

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
// of the same block in the same run. "ratio" is processBlock time / copy time; "mallocs" and
// "mutexLocks" count what processBlock allocated and locked over the run (the run fails unless
// both are 0).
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
        insideProcessBlock = true;
        processor.processBlock (output, midi);
        insideProcessBlock = false;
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
    state.counters["mallocs"] = (double) allocations.load();
    state.counters["mutexLocks"] = (double) mutexLocks.load();

    if (allocations.load() != 0 || mutexLocks.load() != 0)
        state.SkipWithError ("processBlock allocated or locked");
}

BENCHMARK (ProcessBlockWhileRecording)->Iterations (200000);
