#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

/*  A child process started from an argument list (never through a shell), with its own
    environment, for tests that need real programs: sound servers, players, the daemon.

    The program is looked up on PATH unless it is a path. Its output goes to a file (or is
    discarded). Destruction kills a child that still runs and reaps it, so no test leaves
    processes behind.
*/
class SpawnedProcess
{
public:
    /** Starts arguments[0] with the other arguments. The environment is this process's, with
        the given variables added or replaced and the removed ones left out. */
    explicit SpawnedProcess (const juce::StringArray& arguments,
                             const juce::StringPairArray& environment = {},
                             const juce::File& outputFile = {},
                             const juce::StringArray& removedVariables = {});
    ~SpawnedProcess();

    /** False when the program could not be started. */
    bool isStarted() const noexcept { return pid > 0; }
    pid_t getPid() const noexcept { return pid; }

    /** True while the child has not ended. */
    bool isRunning();

    /** Waits up to timeoutMs for the child to end. Its exit code, or 128 + signal number when a
        signal ended it; nothing when it still runs. */
    std::optional<int> waitForExit (int timeoutMs);

    void sendSignal (int signalNumber);

    /** SIGTERM, then SIGKILL after timeoutMs; returns the exit code as waitForExit() does. */
    std::optional<int> terminate (int timeoutMs = 2000);

private:
    pid_t pid = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProcess)
};
