#pragma once

#include "MessagePump.h"
#include "PulseServer.h"
#include "SpawnedProcess.h"

#include <AppsPopup.h>
#include <ProcessFamily.h>
#include <SoundClientList.h>

#include <algorithm>
#include <vector>

/** Desktop applications of the test's own: copies of the sound server's tools under their own
    names, each with a desktop entry in a private data folder, so the names come from there. */
class DesktopApps
{
public:
    explicit DesktopApps (const PulseServer& s) : server (s)
    {
        bin.createDirectory();
        applications.createDirectory();
    }

    /** Installs a copy of the program (a path) and its desktop entry; returns the copy. */
    juce::File install (const juce::File& program, const juce::String& fileName, const juce::String& displayName,
                        const juce::String& iconName = {})
    {
        const auto copy = bin.getChildFile (fileName);
        program.copyFileTo (copy);
        copy.setExecutePermission (true);

        applications.getChildFile (fileName + ".desktop")
            .replaceWithText ("[Desktop Entry]\nType=Application\nName=" + displayName + "\nExec=" + copy.getFullPathName()
                              + " %U\n" + (iconName.isNotEmpty() ? "Icon=" + iconName + "\n" : juce::String()));

        if (iconName.isNotEmpty())
        {
            juce::Image icon (juce::Image::ARGB, 48, 48, true);
            icon.clear (icon.getBounds(), juce::Colours::orange);
            const auto file = folder.getFile().getChildFile ("icons/hicolor/48x48/apps/" + iconName + ".png");
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (icon, out);
        }

        return copy;
    }

    /** Starts the program under a parent of its own (timeout), so that it is not a child of
        this process, as another user's application is not; returns its pid (0 on failure). */
    int start (const juce::StringArray& command, const juce::StringPairArray& extraEnvironment = {})
    {
        auto environment = server.getClientEnvironment();
        environment.addArray (extraEnvironment);

        juce::StringArray arguments { "timeout", "120" };
        arguments.addArray (command);
        auto& parent = *processes.add (std::make_unique<SpawnedProcess> (arguments, environment));

        int pid = 0;
        pumpMessagesUntil ([&] { return (pid = childOf (parent.getPid())) != 0; }, 5000);
        return pid;
    }

    /** Starts the program as a child of this process, as the program's daemon is. */
    int startAsChild (const juce::StringArray& command)
    {
        return processes.add (std::make_unique<SpawnedProcess> (command, server.getClientEnvironment()))->getPid();
    }

    /** Plays a minute of a tone of this amplitude through the player (an installed copy of
        paplay), started as start() does; returns its pid. */
    int play (const juce::File& player, double frequency, float amplitude = 0.5f)
    {
        const auto tone = PulseServer::writeToneFile (folder.getFile(), frequency, amplitude, 60.0);
        return start ({ player.getFullPathName(), "-s", server.getAddress(), tone.getFullPathName() });
    }

    AppsPopup::Sources sources() const
    {
        AppsPopup::Sources result;
        result.soundServer = server.getAddress();
        result.appInfo.procRoot = juce::File ("/proc");
        result.appInfo.applicationFolders = { applications };
        result.appInfo.iconThemeFolders = { folder.getFile().getChildFile ("icons") };
        return result;
    }

    /** Waits until the sound server lists every one of the pids. */
    bool waitForClients (const std::vector<int>& pids) const
    {
        return pumpMessagesUntil ([&]
        {
            const auto listed = SoundClientList (server.getAddress()).getProcessIds();
            return listed.has_value()
                && std::all_of (pids.begin(), pids.end(), [&] (int pid)
            {
                return std::find (listed->begin(), listed->end(), pid) != listed->end();
            });
        }, 10000);
    }

    /** A child of the parent, running the executable when one is given. */
    static int childOf (int parent, const juce::File& executable = {})
    {
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            if (const auto pid = entry.getFileName().getIntValue(); pid > 0 && ProcessFamily::getParentId (pid) == parent)
                if (executable == juce::File() || entry.getChildFile ("exe").getLinkedTarget() == executable)
                    return pid;

        return 0;
    }

private:
    const PulseServer& server;
    juce::TemporaryFile folder { "" };
    const juce::File bin { folder.getFile().getChildFile ("bin") };
    const juce::File applications { folder.getFile().getChildFile ("applications") };
    juce::OwnedArray<SpawnedProcess> processes;
};
