/*
 * Starts the built program, from the path in QV_APP_PATH, in three environments without a usable X
 * display. Each case checks that it exits with status 1, ends its output with the expected line
 * and prints no sanitizer finding. It must also start no daemon, open no port, create no shared
 * capture buffer and leave the home folder empty. ReservedDisplay supplies a display name whose
 * lock file this process holds while no socket exists for it.
 */
#include <RawLinkPeer.h>
#include <SharedCaptureLayout.h>
#include <SpawnedProcess.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    /** A display name that no X server answers while the test runs: its lock file is held in
        this process's name, so neither a test's Xvfb nor any other server takes the number. */
    struct ReservedDisplay
    {
        ReservedDisplay()
        {
            // The search starts at 600 plus the process id modulo 300, so parallel runs start at
            // different numbers, and tries up to 100 of them; a process id of 12345 starts at 645.
            for (int attempt = 0, number = 600 + (int) (getpid() % 300); attempt < 100; ++attempt, ++number)
            {
                // A socket for the number means a server may be on it, so it is skipped.
                if (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
                    continue;

                const auto path = "/tmp/.X" + juce::String (number) + "-lock";
                // O_EXCL makes the create fail when the lock file already exists, so only one
                // process can claim a number.
                const auto descriptor = open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);

                if (descriptor < 0)
                    continue;

                // The X servers' own lock format: the holder's process id, which they find alive.
                dprintf (descriptor, "%10d\n", (int) getpid());
                close (descriptor);
                lock = juce::File (path);
                // The name stays empty if all 100 attempts fail, and the test asserts against
                // that.
                name = ":" + juce::String (number);
                return;
            }
        }

        ~ReservedDisplay() { lock.deleteFile(); }

        juce::File lock;
        juce::String name;
    };

    struct Case
    {
        const char* what;
        juce::StringPairArray environment;
        juce::StringArray removed;
        juce::String expectedLine;
    };
}

TEST (StartWithoutDisplay, SaysWhatIsMissingEndsWithStatusOneAndStartsNothing)
{
    const ReservedDisplay unanswered;
    ASSERT_TRUE (unanswered.name.isNotEmpty());

    const auto withVariable = [] (const char* name, const juce::String& value)
    {
        juce::StringPairArray environment;
        environment.set (name, value);
        return environment;
    };

    // Each case gives the variables to set, the variables to remove from the inherited
    // environment, and the last line the program must print.
    const Case cases[] = {
        { "DISPLAY not set", {}, { "DISPLAY", "WAYLAND_DISPLAY" }, "Quorvantel needs an X11 display, and DISPLAY is not set\n" },
        { "no X server on the display", withVariable ("DISPLAY", unanswered.name), { "WAYLAND_DISPLAY" }, "Quorvantel cannot open the X display '" + unanswered.name + "'\n" },
        { "Wayland without XWayland", withVariable ("WAYLAND_DISPLAY", "wayland-0"), { "DISPLAY" }, "Quorvantel needs an X11 display, and DISPLAY is not set; on Wayland it runs through XWayland\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const juce::TemporaryFile work { "" };
        const auto home = work.getFile().getChildFile ("home");
        ASSERT_TRUE (home.createDirectory());

        // A daemon that leaves a mark if it is ever started.
        const auto marker = work.getFile().getChildFile ("daemon-started");
        const auto daemon = work.getFile().getChildFile ("daemon");
        // A shell script that only creates the marker file, so the marker exists only if the
        // daemon was run.
        ASSERT_TRUE (daemon.replaceWithText ("#!/bin/sh\n: > '" + marker.getFullPathName() + "'\n"));
        ASSERT_TRUE (daemon.setExecutePermission (true));

        const auto port = RawLinkPeer::findFreePort();
        // The port is part of the buffer name, so runs on different ports use different buffers.
        const auto buffer = "qvNoDisplay" + juce::String (port);
        const auto log = work.getFile().getChildFile ("app.log");

        auto environment = c.environment;
        environment.set ("HOME", home.getFullPathName());

        // The sound server points at a socket path that is never created; the program's output
        // goes to the log file, and the removed variables are taken out of its environment.
        SpawnedProcess app ({ std::getenv ("QV_APP_PATH"), "--daemon", daemon.getFullPathName(), "--port", juce::String (port),
                              "--buffer", buffer, "--sound-server", "unix:" + work.getFile().getChildFile ("no-server").getFullPathName() },
                            environment, log, c.removed);
        ASSERT_TRUE (app.isStarted());

        // Status 1 from the program itself: a signal would read 128 and more, a sanitizer's
        // finding shows in the output.
        const auto status = app.waitForExit (15000);
        const auto output = log.loadFileAsString();
        EXPECT_EQ (status, std::optional<int> (1)) << output;
        EXPECT_TRUE (output.endsWith (c.expectedLine)) << output;
        EXPECT_FALSE (output.containsIgnoreCase ("sanitizer") || output.contains ("runtime error")) << output;

        // None of the daemon, a listener on the port or the shared-memory buffer may exist after
        // the program has exited.
        EXPECT_FALSE (marker.exists());
        juce::StreamingSocket link;
        EXPECT_FALSE (link.connect ("127.0.0.1", port, 1000));
        EXPECT_FALSE (juce::File ("/dev/shm" + SharedCaptureLayout::posixName (buffer)).exists());
        // Nothing was written under HOME, such as a settings file.
        EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
