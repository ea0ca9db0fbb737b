/*
 * Starts dbus-daemon, pipewire, wireplumber and pipewire-pulse in that order. Each gets an
 * environment that puts its home, runtime, configuration and state folders and its session bus
 * inside the private folder. Before starting the next program, the constructor waits for the bus
 * and pipewire sockets. running becomes true only when the pulse server answers and main is the
 * default sink, and restart replaces pipewire-pulse alone.
 */
#include "PipeWireServer.h"

#include <iostream>

namespace
{
    // Polls every 20 ms and returns false as soon as the process has exited or the deadline
    // passes, so a program that dies at start-up fails quickly.
    bool waitForFile (const juce::File& file, SpawnedProcess& owner, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! file.exists())
        {
            if (! owner.isRunning() || juce::Time::getMillisecondCounter() >= deadline)
                return false;

            juce::Thread::sleep (20);
        }

        return true;
    }
}

PipeWireServer::PipeWireServer()
{
    // Without a private folder nothing is started and no address is set.
    if (folder == juce::File())
        return;

    const auto path = folder.getFullPathName();
    const auto busSocket = folder.getChildFile ("bus");
    // pipewire-pulse puts its socket at pulse/native under the runtime folder, which is where
    // PULSE_SERVER sends every client.
    address = "unix:" + folder.getChildFile ("pulse").getChildFile ("native").getFullPathName();

    environment.set ("PULSE_SERVER", address);
    environment.set ("HOME", path);
    environment.set ("XDG_RUNTIME_DIR", path);
    environment.set ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName());
    environment.set ("XDG_STATE_HOME", folder.getChildFile ("state").getFullPathName());
    environment.set ("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + busSocket.getFullPathName());

    bus = spawn ({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + busSocket.getFullPathName() }, "bus.log");

    if (! waitForFile (busSocket, *bus, 10000))
        return;

    pipewire = spawn ({ "pipewire" }, "pipewire.log");

    // pipewire-0 is the socket pipewire creates in XDG_RUNTIME_DIR once its core is up.
    if (! waitForFile (folder.getChildFile ("pipewire-0"), *pipewire, 10000))
        return;

    sessionManager = spawn ({ "wireplumber" }, "wireplumber.log");
    running = startPulseServer();

    // A server that did not come up says why; its folder goes with this object.
    if (! running)
        for (const auto* name : { "bus.log", "pipewire.log", "wireplumber.log", "pipewire-pulse.log" })
            std::cerr << name << ":\n"
                      << folder.getChildFile (name).loadFileAsString() << std::endl;
}

PipeWireServer::~PipeWireServer()
{
    // Stops the programs in the reverse of their start order; a program never started because an
    // earlier step failed is null and is skipped.
    for (auto* process : { pulseServer.get(), sessionManager.get(), pipewire.get(), bus.get() })
        if (process != nullptr)
            process->terminate();
}

std::unique_ptr<SpawnedProcess> PipeWireServer::spawn (const juce::StringArray& arguments, const juce::String& logName)
{
    return std::make_unique<SpawnedProcess> (arguments, environment, folder.getChildFile (logName));
}

bool PipeWireServer::startPulseServer()
{
    pulseServer = spawn ({ "pipewire-pulse" }, "pipewire-pulse.log");

    if (! waitUntilAnswering (*pulseServer)
        || ! pactl ({ "load-module", "module-null-sink", "sink_name=main", "rate=" + juce::String (sampleRate),
                      "channels=" + juce::String (numChannels) })
                 .has_value())
        return false;

    // The sink appears a moment after its module has loaded: until then it cannot be the default.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    // Retried every 50 ms, for up to 10 s counted from the module load.
    while (! pactl ({ "set-default-sink", "main" }).has_value())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (50);
    }

    return true;
}

bool PipeWireServer::restart()
{
    crash (pulseServer.get());
    running = startPulseServer();
    return running;
}
