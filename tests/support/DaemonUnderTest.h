#pragma once

#include "SoundServer.h"
#include "RawLinkPeer.h"
#include "SharedCaptureLayout.h"
#include "SharedMemoryRegion.h"

#include <atomic>
#include <mutex>
#include <thread>

/*  The real daemon binary (its test build) started against a test peer that listens on a free
    port and speaks the link, with a shared buffer name of its own and, when given, a private
    sound server. The peer sends a heartbeat every second until told to stop, as the
    application does. The daemon's ring can be read while it runs.
*/
class DaemonUnderTest
{
public:
    /** Without a server, the daemon is pointed at a socket where no server listens. */
    explicit DaemonUnderTest (const SoundServer* server);
    ~DaemonUnderTest();

    /** True once the daemon has connected to the peer. */
    bool isConnected() const noexcept { return connected; }

    pid_t getPid() const noexcept { return daemon != nullptr ? daemon->getPid() : -1; }
    SpawnedProcess& getProcess() noexcept { return *daemon; }

    bool send (int messageId, const juce::var& payload = {}, const juce::String& sender = "plugin");

    /** Writes bytes to the daemon exactly as given (frames cut or joined, or no frame at all). */
    bool sendRaw (const juce::MemoryBlock& bytes);

    /** The next message with this id, skipping others; nothing on time-out. */
    std::optional<juce::var> waitForMessage (int messageId, int timeoutMs);

    /** The id of the next reply (7 or 8), skipping heartbeats; nothing on time-out. */
    std::optional<int> waitForReply (int timeoutMs = 10000);

    /** True when no reply (7 or 8) arrives within the time. */
    bool noReplyFor (int ms);

    void stopHeartbeats();
    void closeLink();

    /** When the last heartbeat went out, on juce::Time::getMillisecondCounterHiRes()'s clock. */
    double getLastHeartbeatTime() const noexcept { return lastHeartbeat; }

    /** True while the shared-memory object's name exists. */
    bool bufferNameExists() const;

    /** Waits until the daemon has written numFrames more frames into its ring. */
    bool waitForFrames (int numFrames, int timeoutMs = 8000);

    /** The last numFrames frames before the write position, interleaved stereo. */
    std::vector<float> latestFrames (int numFrames);

    /** The ring's write position now (0 before the header is written). */
    int getWritePosition();

    /** How many frames the ring has advanced since it stood at position, as far as a ring
        length allows telling. */
    int framesSince (int position);

    /** numFrames frames from ring position start on (wrapping), interleaved stereo. */
    std::vector<float> framesFrom (int start, int numFrames);

    /** True for a private sink of this daemon. */
    bool ownsSink (const juce::String& sinkName) const;

    /** The sink this daemon records the tapped process from, as the server lists it now. */
    juce::String captureSinkName (const SoundServer& server) const;

    /** Where the daemon's log lines go. */
    juce::File getLogFile() const { return log; }

    /** A payload {"PID": pid} with, when given, "sampleRate". */
    static juce::var pidPayload (int pid, std::optional<double> sampleRate = std::nullopt);

private:
    SharedCaptureLayout::Ring readRing();

    juce::String bufferName;
    juce::File log;
    std::unique_ptr<RawLinkPeer> peer;
    std::unique_ptr<SpawnedProcess> daemon;
    std::unique_ptr<SharedMemoryRegion> ring;
    bool connected = false;

    std::mutex sendLock;
    std::atomic<bool> heartbeating { true };
    std::atomic<double> lastHeartbeat { 0.0 };
    std::thread heartbeats;
};
