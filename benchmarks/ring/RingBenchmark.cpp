/*
 * Times one block of 512 stereo frames going through the shared capture ring, written by
 * SharedCaptureWriter and read back channel by channel through SharedMemoryReader. A second
 * benchmark times two plain memcpy calls of the same bytes through a buffer as large as the ring.
 * Before timing, the ring benchmark writes two blocks and positions the reader. Each iteration
 * then writes one block, gathers each channel's pieces into a planar output buffer and moves the
 * read position on by one block. The declared ratio asks the ring to take at most twice the memcpy
 * time.
 */
#include "BenchmarkRatios.h"
#include "SharedCaptureWriter.h"
#include "SharedMemoryReader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <unistd.h>
#include <vector>

// One audio block of 48 kHz stereo through the ring: the daemon writes it, the application
// reads it into its own buffer. The baseline copies the same bytes twice with memcpy.
constexpr int blockFrames = 512;
constexpr int channels = 2;

static void BM_RingWriteRead (benchmark::State& state)
{
    // The process id in the name keeps two benchmark processes running at once on separate shared
    // memory.
    const auto name = "qvRingBench" + juce::String (getpid());
    SharedCaptureWriter writer (name);
    SharedMemoryReader reader (name);

    std::vector<float> interleaved ((size_t) blockFrames * channels, 0.5f);
    std::vector<float> output ((size_t) blockFrames * channels);
    int64_t silentFrames = 0;

    // Two blocks go in before the reader is positioned with 2 * 512 frames, so the frames that
    // count covers have been written.
    writer.write (interleaved.data(), blockFrames, channels);
    writer.write (interleaved.data(), blockFrames, channels);
    reader.setLastReadPositionNearCurrentAudio (2 * blockFrames, 0);

    for (auto _ : state)
    {
        writer.write (interleaved.data(), blockFrames, channels);

        for (int c = 0; c < channels; ++c)
        {
            auto* out = output.data() + (size_t) c * blockFrames;

            // A read may come back in several pieces; each is copied after the last, so the
            // channel's 512 frames end up contiguous in output.
            for (const auto& piece : reader.getCaptureBufferReadPointers (c, blockFrames))
            {
                if (piece.data != nullptr)
                    std::memcpy (out, piece.data, (size_t) piece.length * sizeof (float));
                else
                {
                    // Frames with no data are zeroed and counted, so any gap in the ring shows in
                    // the silentFrames counter.
                    std::memset (out, 0, (size_t) piece.length * sizeof (float));
                    silentFrames += piece.length;
                }

                out += piece.length;
            }
        }

        // One block read per iteration matches the one block written at the top of the loop.
        reader.updateLastReadPosition (blockFrames, blockFrames);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }

    // Each iteration moves 512 * 2 * 4 = 4096 bytes.
    state.SetBytesProcessed ((int64_t) state.iterations() * blockFrames * channels * (int64_t) sizeof (float));
    state.counters["silentFrames"] = (double) silentFrames;     // 0: every block came from the ring
}

static void BM_Memcpy (benchmark::State& state)
{
    // The same bytes in and out of a plain buffer as large as the ring, at an advancing place.
    const auto blockFloats = (size_t) blockFrames * channels;
    std::vector<float> source (blockFloats, 0.5f), output (blockFloats);
    std::vector<float> ring ((size_t) SharedCaptureLayout::numSamples * channels);
    size_t position = 0;

    for (auto _ : state)
    {
        std::memcpy (ring.data() + position, source.data(), blockFloats * sizeof (float));
        benchmark::ClobberMemory();
        std::memcpy (output.data(), ring.data() + position, blockFloats * sizeof (float));
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();

        position += blockFloats;

        // Restarts at 0 when the next 1024-float block would not fit whole.
        if (position + blockFloats > ring.size())
            position = 0;
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) (blockFloats * sizeof (float)));
}

BENCHMARK (BM_RingWriteRead);
BENCHMARK (BM_Memcpy);

static const BenchmarkRatio ringRatio ("BM_RingWriteRead", "BM_Memcpy", 2.0);
