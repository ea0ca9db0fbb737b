/*
 * Checks that ProcessLauncher starts a program from a file and an argument list without a shell,
 * and that it passes none of this process's extra open files to the child. It also checks that the
 * child is reaped after it exits, and that a program which does not exist is refused.
 */
#include "MessagePump.h"
#include "ProcessLauncher.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace
{
    // Where the open files of a process lead.
    juce::StringArray openFilesOf (int pid)
    {
        juce::StringArray targets;

        // Lists where each of the child's descriptors points. The error_code form of read_symlink
        // turns a descriptor that closes mid-listing into an empty string instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/fd"))
        {
            std::error_code error;
            targets.add (std::filesystem::read_symlink (entry.path(), error).string());
        }

        return targets;
    }
}

// The child gets the arguments as given (no shell), none of this process's open files beyond the
// standard streams, and is reaped.
TEST (ProcessLauncher, StartsWithAnArgumentListAndReapsTheChild)
{
    juce::TemporaryFile openFile;
    // Held open for the whole test, so the file would appear among the child's descriptors had it
    // been passed on.
    juce::FileOutputStream held (openFile.getFile());
    ASSERT_TRUE (held.openedOk());

    ProcessLauncher launcher;
    ASSERT_TRUE (launcher.launch (juce::File ("/bin/sleep"), { "30" }));
    ASSERT_GT (launcher.getProcessId(), 0);
    EXPECT_TRUE (launcher.isRunning());
    EXPECT_FALSE (openFilesOf (launcher.getProcessId()).contains (openFile.getFile().getFullPathName()));

    ::kill (launcher.getProcessId(), SIGTERM);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! launcher.isRunning(); }, 5000));
    // A child that has exited but is not yet reaped keeps its /proc entry as a zombie, so the
    // entry vanishing means the launcher waited for it.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return juce::File ("/proc/" + juce::String (launcher.getProcessId())).exists() == false; }, 5000))
        << "no zombie is left";
}

TEST (ProcessLauncher, AMissingProgramIsNotStarted)
{
    ProcessLauncher launcher;
    EXPECT_FALSE (launcher.launch (juce::File ("/nonexistent/QuorvantelDaemon"), {}));
    EXPECT_FALSE (launcher.isRunning());

    const juce::String hostile ("$(touch /tmp/qv-launcher-injection)");
    EXPECT_FALSE (launcher.launch (juce::File ("/tmp").getChildFile (hostile), {}));
    EXPECT_FALSE (juce::File ("/tmp/qv-launcher-injection").exists()) << "no shell ever sees the path";
}
