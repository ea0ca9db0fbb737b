/*
 * Starts a child with posix_spawnp from an argument vector and an environment built from this
 * process's own, then follows it by its pid. isRunning() reaps the child with a non-blocking
 * waitpid and caches its exit code, and waitForExit, sendSignal, terminate and the destructor all
 * go through it, so a child that has been reaped is never signalled or waited for again.
 */
#include "SpawnedProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
    // The pointers point into the strings' own buffers and end with the null entry that argv and
    // envp require, so the strings must stay alive and unchanged while the pointers are used.
    std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;

        for (auto& s : strings)
            pointers.push_back (s.data());

        pointers.push_back (nullptr);
        return pointers;
    }
}

SpawnedProcess::SpawnedProcess (const juce::StringArray& arguments,
                                const juce::StringPairArray& environment,
                                const juce::File& outputFile,
                                const juce::StringArray& removedVariables)
{
    // With no program named nothing is spawned; pid stays -1, so isStarted() is false.
    if (arguments.isEmpty())
        return;

    std::vector<std::string> argumentStrings;

    for (const auto& a : arguments)
        argumentStrings.push_back (a.toStdString());

    std::vector<std::string> environmentStrings;

    // Each inherited entry is kept unless its name, the text before the first '=', is overridden
    // or removed. The overrides are appended afterwards, so each name occurs once: a given HOME
    // drops the inherited HOME=... and adds the new value.
    for (auto** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const auto name = entry.upToFirstOccurrenceOf ("=", false, false);

        if (! environment.containsKey (name) && ! removedVariables.contains (name))
            environmentStrings.push_back (entry.toStdString());
    }

    for (const auto& key : environment.getAllKeys())
        environmentStrings.push_back ((key + "=" + environment[key]).toStdString());

    auto argv = pointersTo (argumentStrings);
    auto envp = pointersTo (environmentStrings);

    // A default File means the output is discarded.
    const auto outputPath = outputFile == juce::File() ? std::string ("/dev/null")
                                                       : outputFile.getFullPathName().toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Stderr is duplicated onto the same descriptor, so both streams are appended to one file in
    // the order they are written.
    posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    // The child starts with default signal handling: the test binary ignores SIGPIPE.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t child = -1;

    // On failure pid stays -1.
    if (posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0)
        pid = child;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
}

SpawnedProcess::~SpawnedProcess()
{
    if (isRunning())
    {
        sendSignal (SIGKILL);
        waitForExit (5000);
    }
}

bool SpawnedProcess::isRunning()
{
    // pid <= 0 means no child was started; a cached exit code means it was already reaped.
    if (pid <= 0 || exitCode.has_value())
        return false;

    int status = 0;

    // waitpid returns 0 while the child still runs, and any result other than the pid is taken as
    // still running.
    if (waitpid (pid, &status, WNOHANG) != pid)
        return true;

    // A signal maps to 128 + its number, so SIGKILL (9) gives 137. The cached code makes every
    // later call return false without another waitpid.
    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return false;
}

std::optional<int> SpawnedProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Polls every 10 ms. The final isRunning() call decides the result, so a child that ends right
    // at the deadline still gives its code.
    while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    return isRunning() ? std::nullopt : exitCode;
}

void SpawnedProcess::sendSignal (int signalNumber)
{
    if (isRunning())
        ::kill (pid, signalNumber);
}

std::optional<int> SpawnedProcess::terminate (int timeoutMs)
{
    sendSignal (SIGTERM);

    // If SIGTERM does not end it in time, SIGKILL follows with up to 5 s more; the result is empty
    // only when even that wait fails.
    if (auto code = waitForExit (timeoutMs))
        return code;

    sendSignal (SIGKILL);
    return waitForExit (5000);
}
