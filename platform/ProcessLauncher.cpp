/*
 * Spawns a child from an argv array built here and tracks its end through a shared atomic flag,
 * which a detached reaper thread clears once waitpid returns. findProgram resolves a bare name
 * against PATH before a launch.
 */
#include "ProcessLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

bool ProcessLauncher::launch (const juce::File& executable, const juce::StringArray& arguments)
{
    // These strings own the characters that argv points into, so they must live until posix_spawn
    // has run.
    std::vector<std::string> strings { executable.getFullPathName().toStdString() };

    for (auto& argument : arguments)
        strings.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& s : strings)
        argv.push_back (s.data());

    argv.push_back (nullptr);

    // Only the standard streams are passed on: an inherited listening socket would keep the
    // link's port taken after this process ends.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Closes every descriptor from 3 upward in the child, leaving stdin, stdout and stderr open.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! spawned)
        return false;

    processId = (int) pid;
    // A fresh flag for each launch: the thread holds its own shared copy, so the flag stays valid
    // after the launcher is gone.
    running = std::make_shared<std::atomic<bool>> (true);

    std::thread ([pid, flag = running]
    {
        int status = 0;

        // Waits again when a signal interrupted waitpid; any other failure ends the wait as well.
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
        {
        }

        flag->store (false);
    }).detach();

    return true;
}

bool ProcessLauncher::isRunning() const noexcept
{
    return running != nullptr && running->load();
}

juce::File ProcessLauncher::findProgram (const juce::String& name)
{
    const auto* searchPath = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin", ":", {});

    for (const auto& folder : folders)
    {
        // Relative entries are skipped, so the working directory never decides which program runs.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}
