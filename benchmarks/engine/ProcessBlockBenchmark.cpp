#include "NewProjectAudioProcessor.h"
#include "SharedCaptureWriter.h"
#include "SharedMemoryReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <vector>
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

    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* block, size_t size)
    {
        countAllocation();
        return __libc_realloc (block, size);
    }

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
    constexpr int blocksBetweenPolls = 256;
    constexpr juce::int64 longestRecording = (juce::int64) sampleRate * 60;

    // The time of every block, kept so the median can be taken besides the mean: a few blocks in
    // which another process took the core move the mean on a shared machine, not the median.
    class BlockTimes
    {
    public:
        explicit BlockTimes (size_t numBlocks) { seconds.reserve (numBlocks); }

        void start() { begin = std::chrono::steady_clock::now(); }
        void stop() { seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - begin).count()); }

        double meanNs() const
        {
            return seconds.empty() ? 0.0 : 1.0e9 * std::accumulate (seconds.begin(), seconds.end(), 0.0) / (double) seconds.size();
        }

        double medianNs()
        {
            if (seconds.empty())
                return 0.0;

            const auto middle = seconds.begin() + (std::ptrdiff_t) (seconds.size() / 2);
            std::nth_element (seconds.begin(), middle, seconds.end());
            return 1.0e9 * *middle;
        }

    private:
        std::chrono::steady_clock::time_point begin;
        std::vector<double> seconds;
    };
}

// processBlock for a 512-frame stereo block while capturing and recording, next to plain copies
// in the same run. "ratio" is processBlock time / the time of a plain copy of the same captured
// block out of the ring (through a reader with a mapping of its own, as the processor's is) into
// a block buffer (means; the median ratio beside it). Two more baselines: "outputCopyRatio", a
// copy of the output block, which the caches hold; "advancingRatio", a copy of the block into a
// destination that advances like the recording and is as large: what writing a growing recording
// costs in memory traffic by itself. "mallocs" and "mutexLocks" count what processBlock allocated
// and locked over the run (the run fails unless both are 0).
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

    // Zeroed here, so it is committed memory like the recording's prepared room.
    const auto advancingFrames = (size_t) (longestRecording + blocksBetweenPolls * blockSize);
    std::vector<float> advancing (2 * advancingFrames);
    size_t advancingPosition = 0;

    // The captured blocks again, for the plain copy; it runs after processBlock has read them,
    // so it finds them in the cache (what it may not share is the processor's page mapping).
    SharedMemoryReader capturedReader (bufferName);
    capturedReader.setLastReadPositionNearCurrentAudio (0, 0);

    const auto numBlocks = (size_t) state.max_iterations;
    BlockTimes processTimes (numBlocks), capturedCopyTimes (numBlocks), outputCopyTimes (numBlocks), advancingTimes (numBlocks);
    int blocks = 0;

    for (auto _ : state)
    {
        writer.write (interleaved.data(), blockSize, 2);

        processTimes.start();
        insideProcessBlock = true;
        processor.processBlock (output, midi);
        insideProcessBlock = false;
        processTimes.stop();

        const CaptureReadPointers captured[] { capturedReader.getCaptureBufferReadPointers (0, blockSize),
                                               capturedReader.getCaptureBufferReadPointers (1, blockSize) };
        capturedCopyTimes.start();
        for (int ch = 0; ch < 2; ++ch)
        {
            int offset = 0;

            for (const auto& piece : captured[ch])
            {
                if (piece.data != nullptr)
                    juce::FloatVectorOperations::copy (copy.getWritePointer (ch, offset), piece.data, piece.length);

                offset += piece.length;
            }
        }
        benchmark::DoNotOptimize (copy.getReadPointer (0));
        capturedCopyTimes.stop();
        capturedReader.updateLastReadPosition (blockSize, blockSize);

        outputCopyTimes.start();
        for (int ch = 0; ch < 2; ++ch)
            copy.copyFrom (ch, 0, output, ch, 0, blockSize);
        benchmark::DoNotOptimize (copy.getReadPointer (0));
        outputCopyTimes.stop();

        advancingTimes.start();
        for (size_t ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (advancing.data() + ch * advancingFrames + advancingPosition, output.getReadPointer ((int) ch), blockSize);
        benchmark::DoNotOptimize (advancing.data());
        advancingTimes.stop();
        advancingPosition += blockSize;

        // The message thread's part, outside the timing: room ahead, and a fresh recording now
        // and then so memory stays bounded.
        if (++blocks % blocksBetweenPolls == 0)
        {
            if (processor.getRecordedLength() > longestRecording)
            {
                processor.clearRecordingBuffer();
                advancingPosition = 0;
            }

            processor.recordBuffer.prepareRoom ((juce::int64) sampleRate * 5);
        }
    }

    state.counters["processBlockNs"] = processTimes.meanNs();
    state.counters["capturedCopyNs"] = capturedCopyTimes.meanNs();
    state.counters["outputCopyNs"] = outputCopyTimes.meanNs();
    state.counters["advancingCopyNs"] = advancingTimes.meanNs();
    state.counters["ratio"] = processTimes.meanNs() / capturedCopyTimes.meanNs();
    state.counters["medianRatio"] = processTimes.medianNs() / capturedCopyTimes.medianNs();
    state.counters["outputCopyRatio"] = processTimes.meanNs() / outputCopyTimes.meanNs();
    state.counters["advancingRatio"] = processTimes.meanNs() / advancingTimes.meanNs();
    state.counters["mallocs"] = (double) allocations.load();
    state.counters["mutexLocks"] = (double) mutexLocks.load();

    if (allocations.load() != 0 || mutexLocks.load() != 0)
        state.SkipWithError ("processBlock allocated or locked");
}

BENCHMARK (ProcessBlockWhileRecording)->Iterations (200000);
