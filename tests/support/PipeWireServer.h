#pragma once

#include "SoundServer.h"

/*  A private PipeWire server with its session manager and pulse server (see SoundServer): a
    session bus of its own, pipewire, wireplumber and pipewire-pulse, all with their runtime,
    configuration and state folders inside the private folder. "main" is loaded through the
    pulse server and configured as the default sink, without which the session manager moves
    streams on its own.
*/
class PipeWireServer : public SoundServer
{
public:
    /** Starts the four programs and waits (up to 10 s each) until they answer; see isRunning(). */
    PipeWireServer();
    ~PipeWireServer() override;

    /** Kills and restarts the pulse server only; the graph and the session manager stay. */
    bool restart() override;

private:
    std::unique_ptr<SpawnedProcess> spawn (const juce::StringArray& arguments, const juce::String& logName);
    bool startPulseServer();

    std::unique_ptr<SpawnedProcess> bus, pipewire, sessionManager, pulseServer;
};
