/*
 * Starts the daemon's test binary as a child process and talks to it through a RawLinkPeer that
 * listens on a free port. The constructor picks a unique shared-buffer name, passes the port, that
 * name and a sound-server address to the daemon, waits for it to connect, then starts a thread
 * that sends message 2 about once a second until stopHeartbeats. send, sendRaw and closeLink share
 * one mutex, so the heartbeat thread and the test never write to the peer at the same time.
 * readRing opens the daemon's shared ring on first use, and the frame helpers read its write
 * position and samples. The destructor stops the heartbeats, ends the daemon, unlinks the buffer
 * and prints the daemon's log only when a test failed.
 */
#include "DaemonUnderTest.h"

#include "PulseProcessTap.h"

#include <gtest/gtest.h>

#include <iostream>

#include <sys/mman.h>
#include <unistd.h>

#ifndef QV_DAEMON_BINARY
 #error "QV_DAEMON_BINARY must name the daemon's test build"
#endif

namespace
{
    // The process id plus a counter keeps names distinct across test processes and across
    // instances in one process.
    juce::String uniqueBufferName()
    {
        static std::atomic<int> counter { 0 };
        return "qvDaemonTest" + juce::String (getpid()) + "_" + juce::String (++counter);
    }

    // Only message ids 7 and 8 count as replies; waitForReply skips any other message.
    bool isReply (const juce::var& message)
    {
        const auto id = (int) message["messageId"];
        return id == 7 || id == 8;
    }
}

DaemonUnderTest::DaemonUnderTest (const SoundServer* server)
    : bufferName (uniqueBufferName()),
      log (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (bufferName + ".log")),
      peer (RawLinkPeer::listenOn (0))
{
    // Without a listening peer no daemon or heartbeat thread is started; stopHeartbeats then finds
    // nothing to join.
    if (peer == nullptr)
        return;

    // Without a server, the daemon gets a unix address under a folder named after this instance's
    // buffer.
    const auto soundServer = server != nullptr ? server->getAddress()
                                               : "unix:/nonexistent/" + bufferName + "/native";

    daemon = std::make_unique<SpawnedProcess> (juce::StringArray { QV_DAEMON_BINARY,
                                                                   "--port", juce::String (peer->getListeningPort()),
                                                                   "--buffer", bufferName,
                                                                   "--sound-server", soundServer },
                                               juce::StringPairArray(),
                                               log);

    // A sanitized daemon may take many seconds to start on a loaded machine.
    connected = daemon->isStarted() && peer->accept (30000);

    // Records the time only when a send succeeds. It sleeps in twenty 50 ms steps, about one
    // second in all, checking heartbeating between steps, so stopHeartbeats waits at most about
    // one step.
    heartbeats = std::thread ([this]
    {
        while (heartbeating)
        {
            if (send (2))
                lastHeartbeat = juce::Time::getMillisecondCounterHiRes();

            for (int i = 0; i < 20 && heartbeating; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    });
}

DaemonUnderTest::~DaemonUnderTest()
{
    // Heartbeats stop before the daemon is ended, so the thread is not sending while the link goes
    // down.
    stopHeartbeats();

    if (daemon != nullptr)
        daemon->terminate (5000);

    // A daemon that had to be killed leaves its buffer's name behind.
    ring.reset();
    // Unlinked here too because a daemon that was killed could not remove the buffer itself.
    shm_unlink (SharedCaptureLayout::posixName (bufferName).toRawUTF8());

    // The daemon's log lines explain a failure; otherwise they are not needed.
    if (::testing::Test::HasFailure())
        std::cout << "Daemon log:\n"
                  << log.loadFileAsString() << std::endl;

    log.deleteFile();
}

bool DaemonUnderTest::send (int messageId, const juce::var& payload, const juce::String& sender)
{
    std::lock_guard<std::mutex> lock (sendLock);
    // When not connected the peer is never touched, which also covers a failed listen that left it
    // null.
    return connected && peer->sendMessage (sender, messageId, payload);
}

bool DaemonUnderTest::sendRaw (const juce::MemoryBlock& bytes)
{
    std::lock_guard<std::mutex> lock (sendLock);
    return connected && peer->sendRaw (bytes);
}

std::optional<int> DaemonUnderTest::waitForReply (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        // Each read gets only the time left before the deadline; a read that returns nothing ends
        // the wait at once.
        const auto message = peer->readMessage ((int) (deadline - juce::Time::getMillisecondCounter()));

        if (! message.has_value())
            return std::nullopt;

        // Any other message is skipped, and the loop keeps waiting until the deadline.
        if (isReply (*message))
            return (int) (*message)["messageId"];
    }

    return std::nullopt;
}

std::optional<juce::var> DaemonUnderTest::waitForMessage (int messageId, int timeoutMs)
{
    return peer->waitForMessage (messageId, timeoutMs);
}

bool DaemonUnderTest::noReplyFor (int ms)
{
    return ! waitForReply (ms).has_value();
}

void DaemonUnderTest::stopHeartbeats()
{
    heartbeating = false;

    if (heartbeats.joinable())
        heartbeats.join();
}

void DaemonUnderTest::closeLink()
{
    stopHeartbeats();
    // The lock is taken only after the heartbeat thread is joined, because that thread takes the
    // same lock to send.
    std::lock_guard<std::mutex> lock (sendLock);
    peer->close();
    connected = false;
}

bool DaemonUnderTest::bufferNameExists() const
{
    return juce::File ("/dev/shm" + SharedCaptureLayout::posixName (bufferName)).exists();
}

bool DaemonUnderTest::ownsSink (const juce::String& sinkName) const
{
    return PulseProcessTap::isPrivateSinkOf (sinkName, (int) getPid());
}

juce::String DaemonUnderTest::captureSinkName (const SoundServer& server) const
{
    // Returns the first sink this daemon owns whose name ends in -capture, or an empty string when
    // there is none.
    for (const auto& name : server.getSinkNames())
        if (ownsSink (name) && name.endsWith ("-capture"))
            return name;

    return {};
}

juce::var DaemonUnderTest::pidPayload (int pid, std::optional<double> sampleRate)
{
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("PID", pid);

    if (sampleRate.has_value())
        payload->setProperty ("sampleRate", *sampleRate);

    // The var takes ownership of the released object.
    return juce::var (payload.release());
}

SharedCaptureLayout::Ring DaemonUnderTest::readRing()
{
    // Opened only once the daemon has written the header, so that the daemon is the creator.
    if (ring == nullptr)
        ring = std::make_unique<SharedMemoryRegion> (SharedCaptureLayout::posixName (bufferName), SharedCaptureLayout::objectSize);

    // The ring is read again on each call, so each result shows the daemon's latest write
    // position.
    return SharedCaptureLayout::readRing (ring->getData(), ring->getSize());
}

bool DaemonUnderTest::waitForFrames (int numFrames, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto last = readRing();
    juce::int64 advanced = 0;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        juce::Thread::sleep (10);
        const auto now = readRing();

        // An invalid read is skipped without updating last, so the next valid read is measured
        // from the last good one.
        if (! now.isValid())
            continue;

        // Wrap-around distance: with 48000 samples, going from 47990 to 10 adds (10 - 47990 +
        // 48000) % 48000 = 20. More than one full lap between 10 ms polls would be undercounted.
        advanced += (now.writePos - last.writePos + now.numSamples) % now.numSamples;
        last = now;

        if (advanced >= numFrames)
            return true;
    }

    return false;
}

int DaemonUnderTest::getWritePosition()
{
    return readRing().writePos;
}

int DaemonUnderTest::framesSince (int position)
{
    const auto r = readRing();
    // Same wrap arithmetic as waitForFrames; an invalid ring gives 0.
    return r.isValid() ? (r.writePos - position + r.numSamples) % r.numSamples : 0;
}

std::vector<float> DaemonUnderTest::latestFrames (int numFrames)
{
    // The start may be negative; framesFrom wraps it into the ring.
    return framesFrom (getWritePosition() - numFrames, numFrames);
}

std::vector<float> DaemonUnderTest::framesFrom (int start, int numFrames)
{
    const auto r = readRing();

    // Asking for more frames than the ring holds gives an empty vector.
    if (! r.isValid() || numFrames > r.numSamples)
        return {};

    std::vector<float> frames;
    frames.reserve ((size_t) numFrames * 2);

    for (int i = 0; i < numFrames; ++i)
    {
        // The double modulo keeps negative positions in range: a start of -5 with 100 samples
        // reads index 95.
        const auto frame = ((start + i) % r.numSamples + r.numSamples) % r.numSamples;

        // Each frame always gives two values; with one channel the clamped index repeats channel
        // 0.
        for (int c = 0; c < 2; ++c)
            frames.push_back (r.channel (juce::jmin (c, r.numChannels - 1))[frame]);
    }

    return frames;
}
