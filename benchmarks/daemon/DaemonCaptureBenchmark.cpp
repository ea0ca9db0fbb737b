#include "DaemonUnderTest.h"

#include <benchmark/benchmark.h>

#include <cstring>

/*  The daemon capturing a playing process, against parec recording the same private sink's
    monitor in the same run: CPU time per captured second of each, and whether the two
    recordings carry the same samples once aligned.
*/
namespace
{
    constexpr int rate = PulseServer::sampleRate;
    constexpr int framesPerBuffer = 512;
    constexpr int measuredSeconds = 10;
    constexpr int comparedFrames = rate;    // the ring's last second, looked up in parec's recording
    constexpr int alignmentFrames = 256;

    /** CPU time of all threads of a process so far, in seconds (the scheduler's nanosecond
        count, much finer than the clock ticks of /proc/<pid>/stat). */
    double cpuSeconds (pid_t pid)
    {
        double total = 0.0;

        for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*",
                                                               juce::File::findDirectories))
            total += (double) task.getFile().getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false)
                                                                                             .getLargeIntValue() / 1.0e9;

        return total;
    }

    std::vector<float> readFloats (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        std::vector<float> samples (bytes.getSize() / sizeof (float));
        std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
        return samples;
    }

    /** Frame index in haystack where needle's first frames appear exactly; -1 when nowhere. */
    long findAlignment (const std::vector<float>& haystack, const std::vector<float>& needle)
    {
        const auto span = (size_t) alignmentFrames * 2;

        if (needle.size() < span || haystack.size() < needle.size())
            return -1;

        for (size_t start = 0; start + needle.size() <= haystack.size(); start += 2)
            if (std::memcmp (haystack.data() + start, needle.data(), span * sizeof (float)) == 0)
                return (long) (start / 2);

        return -1;
    }

    void daemonAgainstParec (benchmark::State& state)
    {
        PulseServer server;
        PulseServer::TonePlayer tone (server, 440.0, 0.5f, 3.0 * measuredSeconds);
        DaemonUnderTest daemon (&server);

        if (! server.isRunning() || ! tone.waitUntilPlaying() || ! daemon.isConnected()
             || ! daemon.send (4, DaemonUnderTest::pidPayload (tone.getPid(), rate)) || daemon.waitForReply() != 7
             || ! daemon.waitForFrames (rate / 2))
        {
            state.SkipWithError ("the daemon did not capture");
            return;
        }

        const auto recording = server.getFolder().getChildFile ("parec.raw");
        SpawnedProcess parec ({ "parec", "-s", server.getAddress(), "-d", daemon.privateSinkName() + ".monitor",
                                "--raw", "--format=float32le", "--channels=2", "--rate=" + juce::String (rate),
                                "--latency=" + juce::String (framesPerBuffer * 2 * (int) sizeof (float)),
                                recording.getFullPathName() },
                              server.getClientEnvironment());

        // parec's first data from the monitor can take a moment: measure from then on.
        const auto parecDeadline = juce::Time::getMillisecondCounter() + 10000;

        while (recording.getSize() == 0 && parec.isRunning() && juce::Time::getMillisecondCounter() < parecDeadline)
            juce::Thread::sleep (10);

        if (recording.getSize() == 0)
        {
            state.SkipWithError ("parec recorded nothing");
            return;
        }

        for (auto _ : state)
        {
            const auto daemonStart = cpuSeconds (daemon.getPid());
            const auto parecStart = cpuSeconds (parec.getPid());
            const auto parecBytesStart = recording.getSize();

            daemon.waitForFrames (measuredSeconds * rate, (measuredSeconds + 5) * 1000);

            const auto daemonCpu = cpuSeconds (daemon.getPid()) - daemonStart;
            const auto parecCpu = cpuSeconds (parec.getPid()) - parecStart;
            const auto parecSeconds = (double) (recording.getSize() - parecBytesStart) / (2 * sizeof (float) * rate);

            state.counters["daemon_cpu_ms_per_s"] = 1000.0 * daemonCpu / measuredSeconds;
            state.counters["parec_cpu_ms_per_s"] = parecSeconds > 0 ? 1000.0 * parecCpu / parecSeconds : 0.0;
        }

        // The ring's last second must be somewhere in parec's recording, sample for sample.
        const auto ringFrames = daemon.latestFrames (comparedFrames);
        juce::Thread::sleep (500);
        parec.terminate();

        const auto parecFrames = readFloats (recording);
        const auto offset = findAlignment (parecFrames, ringFrames);
        long differing = ringFrames.empty() ? -1 : 0;
        float largestDifference = 0.0f;

        if (offset >= 0)
        {
            for (size_t i = 0; i < ringFrames.size() && (size_t) offset * 2 + i < parecFrames.size(); ++i)
            {
                const auto difference = std::abs (ringFrames[i] - parecFrames[(size_t) offset * 2 + i]);
                differing += difference != 0.0f ? 1 : 0;
                largestDifference = std::max (largestDifference, difference);
            }
        }

        state.counters["aligned"] = offset >= 0 ? 1.0 : 0.0;
        state.counters["differing_samples"] = (double) differing;
        state.counters["largest_difference"] = largestDifference;

        std::cout << "daemon CPU " << state.counters["daemon_cpu_ms_per_s"].value << " ms per captured second, parec "
                  << state.counters["parec_cpu_ms_per_s"].value << " ms ("
                  << (state.counters["daemon_cpu_ms_per_s"].value <= state.counters["parec_cpu_ms_per_s"].value ? "goal met" : "goal missed")
                  << "); samples " << (offset >= 0 && differing == 0 ? "equal" : "NOT equal") << " once aligned ("
                  << differing << " of " << ringFrames.size() << " differ, largest difference " << largestDifference << ")"
                  << std::endl;
    }
}

BENCHMARK (daemonAgainstParec)->Iterations (1)->Unit (benchmark::kSecond);
