#pragma once

#include <juce_core/juce_core.h>

/*  Starts a program from an argument list with posix_spawn, never through a shell, and reaps it
    when it ends so it never lingers as a zombie.

    The child inherits this process's environment and standard streams, no other open file. Reaping runs on a detached thread that only
    waits for that one child, so the launcher may be destroyed while the child keeps running.
*/
class ProcessLauncher
{
public:
    ProcessLauncher() = default;

    /** Starts the executable with the given arguments (argv[0] is the executable's path).
        True when the process was started. */
    bool launch (const juce::File& executable, const juce::StringArray& arguments);

    /** The program as execvp would find it: the first executable of that name in the search
        path's absolute folders (the usual ones without a search path); none when there is none. */
    static juce::File findProgram (const juce::String& name);

    /** True from a successful launch until the child has ended. */
    bool isRunning() const noexcept;

    /** The child's process id; 0 before a successful launch. */
    int getProcessId() const noexcept { return processId; }

private:
    int processId = 0;
    std::shared_ptr<std::atomic<bool>> running;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessLauncher)
};
