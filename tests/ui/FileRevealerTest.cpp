/*
 * Tests revealing a file in the file manager. A Python script owns the
 * org.freedesktop.FileManager1 name on a private session bus and logs each ShowItems call, so the
 * tests compare the logged URIs with what FileRevealer and the sample menus ask for. When no file
 * manager is present, a shell script placed first on PATH stands in for xdg-open and records the
 * folder it receives. The bus points DBUS_SESSION_BUS_ADDRESS at itself once its socket has
 * appeared, and clears the variable when it is destroyed.
 */
#include "SampleLibraryRig.h"
#include "SpawnedProcess.h"
#include "TempHome.h"

#include <FileRevealer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    // A file manager's D-Bus face that writes each call it gets to a file, one line per call.
    constexpr const char* fileManagerScript = R"(
import sys
from gi.repository import Gio, GLib

log = sys.argv[1]
node = Gio.DBusNodeInfo.new_for_xml('''<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>''')

def called(connection, sender, path, interface, method, parameters, invocation):
    with open(log, "a") as f:
        f.write(method + " " + " ".join(parameters.unpack()[0]) + "\n")
    invocation.return_value(None)

def bus_acquired(connection, name):
    connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], called, None, None)

def name_acquired(connection, name):
    open(log + ".ready", "w").close()

Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                 bus_acquired, name_acquired, None)
GLib.MainLoop().run()
)";

    /** A private session bus (no services to start), which this process uses while it lives. */
    struct PrivateSessionBus
    {
        // The bus listens only on a socket in a temporary home; its policy lets any connection own
        // any name and send to any destination.
        PrivateSessionBus()
        {
            const auto config = folder.getChildFile ("bus.conf");
            config.replaceWithText ("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>"
                                    + address + "</listen><auth>EXTERNAL</auth>"
                                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");

            daemon = std::make_unique<SpawnedProcess> (juce::StringArray { "dbus-daemon", "--config-file=" + config.getFullPathName(),
                                                                           "--nofork", "--nopidfile" });
            // ready records only whether the socket file appeared within 10 s; the environment
            // variable is set either way.
            ready = pumpMessagesUntil ([this] { return socket.exists(); }, 10000);
            setenv ("DBUS_SESSION_BUS_ADDRESS", address.toRawUTF8(), 1);
        }

        ~PrivateSessionBus()
        {
            // The variable is cleared before the daemon stops.
            unsetenv ("DBUS_SESSION_BUS_ADDRESS");
            daemon.reset();
            ::unlink (socket.getFullPathName().toRawUTF8());   // JUCE takes a socket for a folder
        }

        // Declared first, because folder, socket and address are built from it in this order.
        TempHome home;
        const juce::File folder = home.getFolder();
        const juce::File socket = folder.getChildFile ("bus");
        const juce::String address = "unix:path=" + socket.getFullPathName();
        std::unique_ptr<SpawnedProcess> daemon;
        bool ready = false;
    };

    /** A file manager on the private bus that records the items it is asked to show. */
    struct RecordingFileManager
    {
        RecordingFileManager()
        {
            // Written with no byte-order mark and with \n line endings, so Python reads the script
            // as it stands.
            script.replaceWithText (fileManagerScript, false, false, "\n");
            process = std::make_unique<SpawnedProcess> (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), log.getFullPathName() });
            // The script creates calls.txt.ready once it owns the bus name, so ready means calls
            // can be received; if the bus failed, the wait is skipped.
            ready = bus.ready && pumpMessagesUntil ([this] { return log.getSiblingFile ("calls.txt.ready").exists(); }, 15000);
        }

        /** The calls received, waiting for the first one. */
        juce::String waitForCalls()
        {
            // Each call is written as one line ending in a newline, so a trailing newline means at
            // least one complete call has been recorded.
            pumpMessagesUntil ([this] { return log.loadFileAsString().endsWithChar ('\n'); }, 15000);
            return log.loadFileAsString();
        }

        // Declared before the script and log files, which are placed in its folder, so the bus is
        // running before the script starts.
        PrivateSessionBus bus;
        const juce::File log = bus.folder.getChildFile ("calls.txt");
        const juce::File script = bus.folder.getChildFile ("filemanager.py");
        std::unique_ptr<SpawnedProcess> process;
        bool ready = false;
    };

    juce::String uriOf (const juce::File& file)
    {
        // File URLs encode spaces as %20, which matches the form of the ShowItems arguments.
        return juce::URL (file).toString (false);
    }
}

TEST (FileRevealer, FileManagerShowsTheFileByItsUri)
{
    RecordingFileManager fileManager;
    ASSERT_TRUE (fileManager.ready);

    const auto sample = fileManager.bus.folder.getChildFile ("My Samples").getChildFile ("New Sample 1.wav");
    sample.create();
    FileRevealer::reveal (sample);

    // The spaces in the folder and file names appear as %20 in the URI.
    EXPECT_EQ (fileManager.waitForCalls(),
               "ShowItems file://" + fileManager.bus.folder.getFullPathName().replace (" ", "%20") + "/My%20Samples/New%20Sample%201.wav\n");
}

// "Open File Location" of a name's menu and of a length's menu reach the file manager.
TEST (FileRevealer, SampleMenusOpenTheFileLocation)
{
    RecordingFileManager fileManager;
    ASSERT_TRUE (fileManager.ready);

    SampleLibraryRig library;
    const auto sample = library.addSample ("New Sample 1.wav");
    SamplesPopup popup (*library.rig.processor);
    popup.setSize (900, 720);

    auto* button = SampleLibraryRig::nameButton (popup.getChart(), 0);
    ASSERT_NE (button, nullptr);
    // Picks "Open File Location" from the row menu of the first row's name button.
    ASSERT_TRUE (SampleLibraryRig::pick (popup.createRowMenu (popup.getChart().getData()[0], *button), "Open File Location"));
    EXPECT_EQ (fileManager.waitForCalls(), "ShowItems " + uriOf (sample) + "\n");

    const auto lengthMenu = popup.getChart().createLocationMenu (0);
    EXPECT_EQ (SampleLibraryRig::itemTexts (lengthMenu), juce::StringArray ({ "Open File Location" }));
    ASSERT_TRUE (SampleLibraryRig::pick (lengthMenu, "Open File Location"));
    // By now the log holds both calls; the second follows the newline that ends the first.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fileManager.waitForCalls().contains ("\nShowItems " + uriOf (sample) + "\n"); }, 15000));
}

TEST (FileRevealer, WithoutAFileManagerTheFolderOpens)
{
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.ready);

    // A recording xdg-open first on the search path.
    const auto bin = bus.folder.getChildFile ("bin");
    bin.createDirectory();
    const auto arguments = bus.folder.getChildFile ("xdg-open.txt");
    const auto xdgOpen = bin.getChildFile ("xdg-open");
    // The script writes each argument on its own line and overwrites the file on each run.
    xdgOpen.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + arguments.getFullPathName() + "\"\n", false, false, "\n");
    xdgOpen.setExecutePermission (true);

    const juce::String previousPath (std::getenv ("PATH"));
    // Prepending puts the recording script ahead of any installed xdg-open; PATH is restored right
    // after revealNow.
    setenv ("PATH", (bin.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);

    const auto sample = bus.folder.getChildFile ("Samples").getChildFile ("New Sample 1.wav");
    sample.create();
    // Nothing owns the file manager name on this bus, so the reveal has to use the folder opener.
    const auto opened = FileRevealer::revealNow (sample);
    setenv ("PATH", previousPath.toRawUTF8(), 1);

    EXPECT_TRUE (opened);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return arguments.existsAsFile() && arguments.getSize() > 0; }, 10000));
    // xdg-open receives the folder that contains the file, not the file itself.
    EXPECT_EQ (arguments.loadFileAsString(), sample.getParentDirectory().getFullPathName() + "\n");
}
