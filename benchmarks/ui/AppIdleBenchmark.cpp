#include "../../tests/ui/AppUnderTest.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

#include <unistd.h>

namespace
{
    /** User plus system CPU time of a process (or one of its threads) so far, in seconds; 0 when
        it is gone. */
    double cpuSeconds (const juce::File& statFile)
    {
        const auto stat = statFile.loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), true);

        if (fields.size() < 13)
            return 0.0;

        // utime and stime are the 14th and 15th fields; the tokens start at the 3rd.
        return (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
    }

    juce::File statOf (pid_t pid) { return juce::File ("/proc/" + juce::String (pid) + "/stat"); }

    /** How often a thread has gone to sleep so far: its wake-ups, whatever the machine's load. */
    double sleeps (const juce::File& statusFile)
    {
        juce::StringArray lines;
        lines.addLines (statusFile.loadFileAsString());

        for (const auto& line : lines)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).getDoubleValue();

        return 0.0;
    }

    struct ThreadUse
    {
        double seconds = 0.0, wakeUps = 0.0;
    };

    /** Each thread's CPU time and wake-ups so far, by thread name and id. */
    std::map<juce::String, ThreadUse> threadUse (pid_t pid)
    {
        std::map<juce::String, ThreadUse> result;

        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
            result[task.getChildFile ("comm").loadFileAsString().trim() + " " + task.getFileName()] = { cpuSeconds (task.getChildFile ("stat")), sleeps (task.getChildFile ("status")) };

        return result;
    }
}

// The running application at rest: its browser on a static local page, no popup, nothing
// recording, its daemon connected. Prints the share of one core that the application, its web
// process and its daemon take over 10 s, measured from /proc. Goal for the application: 2 %.
static void AppIdleCpu (benchmark::State& state)
{
    for (auto _ : state)
    {
        AppUnderTest app (QV_APP_PATH, QV_DAEMON_PATH);

        if (! app.waitForWindow() || ! app.acceptDisclaimer())
        {
            state.SkipWithError ("the window did not open");
            break;
        }

        app.openAddress (app.http.getUrl ("/still.html"));

        // The page loads, the daemon taps the page's (silent) process, everything settles.
        const auto daemon = app.findChild ("QuorvantelDaemo");
        juce::Thread::sleep (8000);
        const auto web = app.findChild ("WebKitWebProces");
        const pid_t pids[] = { app.app->getPid(), web, daemon };

        double before[3], after[3];
        const auto threadsBefore = threadUse (pids[0]);

        for (int i = 0; i < 3; ++i)
            before[i] = cpuSeconds (statOf (pids[i]));

        constexpr double seconds = 10.0;
        juce::Thread::sleep ((int) (seconds * 1000.0));

        for (int i = 0; i < 3; ++i)
            after[i] = cpuSeconds (statOf (pids[i]));

        // Where the application's share goes, thread by thread, and how often each thread wakes:
        // the wake-ups do not depend on how loaded the machine is.
        double wakeUpsPerSecond = 0.0;

        for (const auto& [thread, use] : threadUse (pids[0]))
        {
            const auto start = threadsBefore.count (thread) != 0 ? threadsBefore.at (thread) : ThreadUse {};
            const auto share = 100.0 * (use.seconds - start.seconds) / seconds;
            const auto wakeUps = (use.wakeUps - start.wakeUps) / seconds;
            wakeUpsPerSecond += wakeUps;

            if (share >= 0.1 || wakeUps >= 1.0)
                std::cout << "  app thread " << thread << ": " << share << " %, " << wakeUps << " wake-ups/s" << std::endl;
        }

        state.counters["appWakeUpsPerSecond"] = wakeUpsPerSecond;

        const char* names[] = { "app", "webProcess", "daemon" };

        for (int i = 0; i < 3; ++i)
        {
            const auto percent = 100.0 * (after[i] - before[i]) / seconds;
            state.counters[std::string (names[i]) + "CpuPercent"] = percent;
            std::cout << names[i] << " (pid " << pids[i] << "): " << percent << " % of one core" << std::endl;
        }

        app.close();
    }
}

BENCHMARK (AppIdleCpu)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
