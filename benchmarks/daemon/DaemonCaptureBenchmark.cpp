#include "DaemonUnderTest.h"
#include "PulseServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

/*  The daemon capturing a playing process, against parec recording the daemon's capture sink's
    monitor in the same run: CPU time per captured second of each, measured in turns (daemon,
    parec, daemon, parec, ...) so that both meet the same machine, and the median of the
    pairs' ratios. Also whether the two recordings carry the same samples once aligned.
*/
namespace
{
    constexpr int rate = PulseServer::sampleRate;
    constexpr int framesPerBuffer = 512;
    constexpr int pairs = 9;
    constexpr double turnSeconds = 3.0;
    constexpr int comparedFrames = rate;    // the ring's last second, looked up in parec's recording
    constexpr int alignmentFrames = 256;

    /** CPU time of all threads of a process so far, in seconds (the scheduler's nanosecond
        count, much finer than the clock ticks of /proc/<pid>/stat). */
    double cpuSeconds (pid_t pid)
    {
        double total = 0.0;

        for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/" + juce::String (pid) + "/task"), false, "*",
                                                               juce::File::findDirectories))
            total += (double) task.getFile().getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() / 1.0e9;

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

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
    }

    /** parec recording a monitor into a file, as the daemon records it: float stereo at the
        same rate, with the same fragment size. */
    class Parec
    {
    public:
        Parec (const PulseServer& server, const juce::String& monitor, const juce::File& file)
            : recording (file),
              process ({ "parec", "-s", server.getAddress(), "-d", monitor,
                         "--raw", "--format=float32le", "--channels=2", "--rate=" + juce::String (rate),
                         "--latency=" + juce::String (framesPerBuffer * 2 * (int) sizeof (float)),
                         file.getFullPathName() },
                       server.getClientEnvironment())
        {
        }

        /** Its first data from the monitor can take a moment: measurements start from then on. */
        bool waitUntilRecording()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            while (recording.getSize() == 0 && process.isRunning() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (10);

            return recording.getSize() > 0;
        }

        double recordedSeconds() const { return (double) recording.getSize() / (2 * sizeof (float) * rate); }
        pid_t getPid() const { return process.getPid(); }
        void stop() { process.terminate(); }

    private:
        juce::File recording;
        SpawnedProcess process;
    };

    void daemonAgainstParec (benchmark::State& state)
    {
        PulseServer server;
        PulseServer::TonePlayer tone (server, 440.0, 0.5f, 2.0 * pairs * turnSeconds + 60.0);
        DaemonUnderTest daemon (&server);

        if (! server.isRunning() || ! tone.waitUntilPlaying() || ! daemon.isConnected()
            || ! daemon.send (4, DaemonUnderTest::pidPayload (tone.getPid(), rate)) || daemon.waitForReply() != 7
            || ! daemon.waitForFrames (rate / 2))
        {
            state.SkipWithError ("the daemon did not capture");
            return;
        }

        const auto monitor = daemon.captureSinkName (server) + ".monitor";
        std::vector<double> daemonCosts, parecCosts, ratios;
        juce::File lastRecording;

        // The capture's first seconds carry its start (the fresh sink settling to the low
        // latency asked for); both are measured in their steady state, as parec is from its
        // first data on.
        juce::Thread::sleep ((int) (turnSeconds * 1000));

        for (auto _ : state)
        {
            for (int pair = 0; pair < pairs; ++pair)
            {
                // The daemon's turn: it alone records the monitor.
                const auto daemonStart = cpuSeconds (daemon.getPid());
                const auto ringStart = daemon.getWritePosition();
                juce::Thread::sleep ((int) (turnSeconds * 1000));
                const auto capturedSeconds = (double) daemon.framesSince (ringStart) / rate;
                const auto daemonCost = capturedSeconds > 0 ? (cpuSeconds (daemon.getPid()) - daemonStart) / capturedSeconds : 0.0;

                // parec's turn, on the same monitor, measured once its recording runs.
                lastRecording = server.getFolder().getChildFile ("parec" + juce::String (pair) + ".raw");
                Parec parec (server, monitor, lastRecording);

                if (! parec.waitUntilRecording())
                {
                    state.SkipWithError ("parec recorded nothing");
                    return;
                }

                const auto parecStart = cpuSeconds (parec.getPid());
                const auto parecSecondsStart = parec.recordedSeconds();
                juce::Thread::sleep ((int) (turnSeconds * 1000));
                const auto parecSeconds = parec.recordedSeconds() - parecSecondsStart;
                const auto parecCost = parecSeconds > 0 ? (cpuSeconds (parec.getPid()) - parecStart) / parecSeconds : 0.0;

                // The last pair's parec goes on for the sample comparison below.
                if (pair < pairs - 1)
                {
                    parec.stop();
                    lastRecording.deleteFile();
                }
                else
                {
                    juce::Thread::sleep (500);
                    const auto ringFrames = daemon.latestFrames (comparedFrames);
                    juce::Thread::sleep (500);
                    parec.stop();

                    const auto parecFrames = readFloats (lastRecording);
                    const auto offset = findAlignment (parecFrames, ringFrames);
                    long differing = ringFrames.empty() || offset < 0 ? -1 : 0;

                    for (size_t i = 0; offset >= 0 && i < ringFrames.size() && (size_t) offset * 2 + i < parecFrames.size(); ++i)
                        differing += ringFrames[i] != parecFrames[(size_t) offset * 2 + i] ? 1 : 0;

                    state.counters["differing_samples"] = (double) differing;
                    std::cout << "samples " << (differing == 0 ? "equal" : "NOT equal") << " once aligned ("
                              << differing << " of " << ringFrames.size() << " differ)" << std::endl;
                }

                daemonCosts.push_back (daemonCost);
                parecCosts.push_back (parecCost);
                ratios.push_back (parecCost > 0 ? daemonCost / parecCost : 0.0);

                std::cout << "pair " << pair + 1 << ": daemon " << 1000.0 * daemonCost << " ms CPU per captured second, parec "
                          << 1000.0 * parecCost << " ms, ratio " << ratios.back() << std::endl;
            }
        }

        const auto ratio = median (ratios);
        state.counters["daemon_cpu_ms_per_s"] = 1000.0 * median (daemonCosts);
        state.counters["parec_cpu_ms_per_s"] = 1000.0 * median (parecCosts);
        state.counters["median_ratio"] = ratio;

        std::cout << "median ratio of daemon CPU to parec CPU per captured second over " << pairs << " pairs: " << ratio
                  << " (goal at most 1.0: " << (ratio <= 1.0 ? "met" : "missed") << ")" << std::endl;
    }
}

BENCHMARK (daemonAgainstParec)->Iterations (1)->Unit (benchmark::kSecond);
