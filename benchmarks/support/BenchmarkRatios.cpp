/*
 * Gives the benchmark executables a main() that runs the registered benchmarks through a reporter
 * that also keeps each run's real time per iteration. After all benchmarks have run, main prints
 * every declared ratio. The ratios are BenchmarkRatio objects built at namespace scope before main
 * starts, each adding its pair of names and goal to a shared list.
 */
#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

namespace
{
    struct Declared
    {
        std::string measured, baseline;
        double goal;
    };

    // A function-local static exists whenever a BenchmarkRatio in another file is constructed,
    // whatever the order of static initialisation across files.
    std::vector<Declared>& declaredRatios()
    {
        static std::vector<Declared> ratios;
        return ratios;
    }

// Prints as the console reporter does, and keeps each run's real time per iteration.
    class RecordingReporter : public benchmark::ConsoleReporter
    {
    public:
        RecordingReporter() : ConsoleReporter (OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            // Only iteration runs are kept, not aggregate rows; a later run of the same name
            // replaces an earlier one.
            for (const auto& run : runs)
                if (run.run_type == Run::RT_Iteration)
                    times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }

        std::map<std::string, double> times;
    };
} // namespace

BenchmarkRatio::BenchmarkRatio (std::string measured, std::string baseline, double goal)
{
    declaredRatios().push_back ({ std::move (measured), std::move (baseline), goal });
}

int main (int argc, char** argv)
{
    // Benchmarks talk to processes of their own that may go first.
    std::signal (SIGPIPE, SIG_IGN);
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    for (const auto& r : declaredRatios())
    {
        const auto measured = reporter.times.find (r.measured);
        const auto baseline = reporter.times.find (r.baseline);

        // A pair whose name never ran (filtered out, skipped or misspelled), or a zero baseline,
        // prints nothing.
        if (measured == reporter.times.end() || baseline == reporter.times.end() || baseline->second <= 0)
            continue;

        // For example 12 ms over 8 ms gives 1.50, met against a goal of 2.0.
        const auto ratio = measured->second / baseline->second;
        std::printf ("ratio %s / %s = %.2f (goal: at most %.2f) %s\n", r.measured.c_str(), r.baseline.c_str(),
                     ratio, r.goal, ratio <= r.goal ? "met" : "NOT MET");
    }

    return 0;
}
