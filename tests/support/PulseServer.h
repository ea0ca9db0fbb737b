#pragma once

#include "SoundServer.h"

/*  A private PulseAudio server (see SoundServer). */
class PulseServer : public SoundServer
{
public:
    /** Starts the server and waits (up to 10 s) until it answers; see isRunning(). */
    PulseServer();
    ~PulseServer() override;

    bool restart() override;

private:
    bool launch();

    std::unique_ptr<SpawnedProcess> process;
};
