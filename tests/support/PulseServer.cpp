/*
 * Runs pulseaudio in the foreground with its home and runtime paths in the private folder. It
 * loads a null sink named main and an anonymous unix socket at folder/native, which is where
 * PULSE_SERVER points.
 */
#include "PulseServer.h"

PulseServer::PulseServer()
{
    if (folder == juce::File())
        return;

    address = "unix:" + folder.getChildFile ("native").getFullPathName();
    environment.set ("PULSE_SERVER", address);
    environment.set ("HOME", folder.getFullPathName());
    environment.set ("XDG_RUNTIME_DIR", folder.getFullPathName());
    environment.set ("PULSE_RUNTIME_PATH", folder.getFullPathName());

    running = launch();
}

PulseServer::~PulseServer()
{
    if (process != nullptr)
        process->terminate();
}

bool PulseServer::launch()
{
    // -n skips the default start-up script, so only the two loaded modules exist; an idle exit
    // time of -1 keeps the server up while it has no clients.
    juce::StringArray arguments { "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                                  "-n", "--use-pid-file=no", "--log-target=stderr",
                                  "--load=module-null-sink sink_name=main rate=" + juce::String (sampleRate)
                                      + " channels=" + juce::String (numChannels),
                                  "--load=module-native-protocol-unix auth-anonymous=1 socket="
                                      + folder.getChildFile ("native").getFullPathName() };

    process = std::make_unique<SpawnedProcess> (arguments, environment, folder.getChildFile ("server.log"));

    // "main" is made the configured default, so that no sink appearing later takes its place.
    return waitUntilAnswering (*process) && pactl ({ "set-default-sink", "main" }).has_value();
}

bool PulseServer::restart()
{
    crash (process.get());
    // The new process reuses the same socket path, so address stays valid after a restart.
    running = launch();
    return running;
}
