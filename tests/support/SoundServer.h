#pragma once

#include "SpawnedProcess.h"

#include <memory>
#include <vector>

/*  A private sound server for one test, reached through the pulse protocol: its own temporary
    folder (runtime folder, HOME and socket), one null sink "main" at 48 kHz stereo as the
    configured default sink, anonymous access on the socket. It knows nothing of the user's own
    server, and tests running side by side each get their own. Two kinds exist: PulseServer
    (PulseAudio) and PipeWireServer (PipeWire with its pulse server and session manager);
    tests that must hold on both make them through start().

        PulseServer server;                                 // ready when constructed
        PulseServer::TonePlayer tone (server, 440.0);       // a real paplay process
        auto pid = tone.getPid();
        auto frames = server.record ("main.monitor", 48000);

    Clients are pointed at it with getAddress() (as a server address or "-s" option) or with
    getClientEnvironment() (PULSE_SERVER and the private folders) when they are spawned. Code in
    the test's own process that finds the server by libpulse's defaults (ALSA's "default" device
    through its pulse plugin, for one) needs those variables in this process's environment
    before it first connects.
*/
class SoundServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int numChannels = 2;

    enum class Kind
    {
        pulseAudio,
        pipeWire
    };

    /** A running server of the given kind (see isRunning()). */
    static std::unique_ptr<SoundServer> start (Kind);
    static juce::String nameOf (Kind);

    /** Stops the server and deletes its folder. */
    virtual ~SoundServer();

    bool isRunning() const noexcept { return running; }

    /** Kills the pulse server with SIGKILL, as a crash would, and starts it again with a fresh
        "main" as the default sink; true when it answers again. */
    virtual bool restart() = 0;

    /** "unix:" and the socket's path. */
    juce::String getAddress() const { return address; }

    /** PULSE_SERVER, HOME, XDG_RUNTIME_DIR and the other private folders for a spawned client. */
    juce::StringPairArray getClientEnvironment() const { return environment; }

    /** The server's private folder; tests may put their own files there. */
    juce::File getFolder() const { return folder; }

    /** Runs pactl against this server; what it printed, or nothing when it failed. */
    std::optional<juce::String> pactl (const juce::StringArray& arguments) const;

    /** pactl's JSON answer to a "list" query, e.g. {"sinks"} or {"modules"}: an array. */
    juce::var list (const juce::String& what) const;

    juce::StringArray getSinkNames() const;

    struct SinkInput
    {
        int index = -1;
        juce::String sinkName;
        int processId = 0;      // "application.process.id"
        bool corked = false;    // paused by its client
    };

    std::vector<SinkInput> getSinkInputs() const;

    /** Records numFrames interleaved float stereo frames of a source such as "main.monitor"
        at the given rate. Empty when the recording fails. A fresh sink's monitor may take up
        to about 2 s to deliver its first data. */
    std::vector<float> record (const juce::String& source, int numFrames, int rate = sampleRate) const;

    /** Writes a 16-bit stereo WAV file of a sine tone at the servers' rate into the folder. */
    static juce::File writeToneFile (const juce::File& folder, double frequency, float amplitude, double seconds);

    /** A real process (paplay) playing a stereo sine tone on the server's default sink, or on
        the named sink; it is killed when this object goes. */
    class TonePlayer
    {
    public:
        TonePlayer (const SoundServer& server, double frequency, float amplitude = 0.5f, double seconds = 60.0,
                    const juce::String& sink = {});

        bool isStarted() const noexcept { return process != nullptr && process->isStarted(); }
        pid_t getPid() const noexcept { return process != nullptr ? process->getPid() : -1; }

        /** Waits until the server shows the player's stream; false after timeoutMs. */
        bool waitUntilPlaying (int timeoutMs = 5000) const;

    private:
        const SoundServer& server;
        std::unique_ptr<SpawnedProcess> process;
    };

protected:
    /** Makes the private folder; the derived class fills in the address and environment and
        starts the server. */
    SoundServer();

    /** Ends a server process the way a crash would (SIGKILL) and reaps it. */
    static void crash (SpawnedProcess* process);

    /** Waits (up to 10 s) until the server answers pactl while process runs. */
    bool waitUntilAnswering (SpawnedProcess& process) const;

    juce::File folder;
    juce::String address;
    juce::StringPairArray environment;
    bool running = false;

private:
    JUCE_DECLARE_NON_COPYABLE (SoundServer)
};
