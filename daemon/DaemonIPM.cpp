/*
 * Runs the daemon's side of the link on the message thread. connectToSocket connects once and
 * registers the socket with the Linux event loop, readAvailableBytes drains what arrives into
 * received, and deliverCompleteFrames cuts that into frames: an 8-byte header (magic number, then
 * body length) followed by a body for messageReceived. writeFrame sends frames with the same
 * header. Each second, tick sends a heartbeat and counts the ticks since the application's last
 * one; a quit message, a broken or rejected connection, or too long a silence stops the dispatch
 * loop.
 */
#include "DaemonIPM.h"

#include <cerrno>

#include <sys/socket.h>

DaemonIPM::DaemonIPM (int portNumber)
    : IInterProcessManager (portNumber),
      heartbeat (1000, [this] { tick(); })
{
    handlers.emplace (MessageID::quit, [] (const MessageData&) { endMessageLoop(); });
    handlers.emplace (MessageID::heartbeat, [this] (const MessageData&) { missedHeartbeats = 0; });

    // One attempt only: a daemon that finds no application ends by the heartbeat watchdog.
    connectToSocket();
}

DaemonIPM::~DaemonIPM()
{
    closeSocket();
}

bool DaemonIPM::connectToSocket()
{
    if (! socket.connect ("127.0.0.1", port, 500))
    {
        juce::Logger::writeToLog ("Cannot reach the application on port " + juce::String (port) + ": ending soon");
        return false;
    }

    juce::LinuxEventLoop::registerFdCallback (socket.getRawSocketHandle(), [this] (int) { readAvailableBytes(); });
    watchingSocket = true;

    // The application takes a connection for the daemon only once a valid frame arrives, and
    // closes one that stays silent; the first heartbeat goes out now rather than a tick later.
    sendMessage (MessageID::heartbeat, {});
    return true;
}

bool DaemonIPM::writeFrame (const juce::MemoryBlock& body)
{
    if (! watchingSocket)
        return false;

    // Header and body in one write, as JUCE's own connection sends them.
    juce::MemoryOutputStream frame (body.getSize() + 8);
    frame.writeInt ((int) magicNumber);
    frame.writeInt ((int) body.getSize());
    frame << body;

    const auto* bytes = static_cast<const char*> (frame.getData());
    auto remaining = frame.getDataSize();

    while (remaining > 0)
    {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE; after a
        // partial send the loop moves on and sends the rest.
        const auto sent = ::send (socket.getRawSocketHandle(), bytes, remaining, MSG_NOSIGNAL);

        if (sent < 0 && errno == EINTR)
            continue;

        if (sent <= 0)
            return false;

        bytes += sent;
        remaining -= (size_t) sent;
    }

    return true;
}

void DaemonIPM::readAvailableBytes()
{
    char buffer[4096];

    for (;;)
    {
        // MSG_DONTWAIT lets the loop take everything queued and stop at EAGAIN rather than block
        // the message thread.
        const auto numRead = ::recv (socket.getRawSocketHandle(), buffer, sizeof (buffer), MSG_DONTWAIT);

        if (numRead > 0)
        {
            received.append (buffer, (size_t) numRead);
            continue;
        }

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;

        // Closed by the application, or broken.
        closeSocket();
        connectionLost();
        return;
    }

    deliverCompleteFrames();
}

void DaemonIPM::deliverCompleteFrames()
{
    constexpr size_t headerBytes = 8;

    while (watchingSocket && received.getSize() >= headerBytes)
    {
        const auto* bytes = static_cast<const char*> (received.getData());
        const auto magic = juce::ByteOrder::littleEndianInt (bytes);
        const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

        // The length is checked before it is added to headerBytes, so a huge claimed length cannot
        // wrap the size test below or keep the daemon waiting for it.
        if (magic != magicNumber || length > maxFrameBytes)
        {
            juce::Logger::writeToLog ("The link sent a frame that is not the application's: closing it");
            closeSocket();
            connectionLost();
            return;
        }

        if (received.getSize() < headerBytes + length)
            return;

        // The body is copied out before removeSection because bytes points into received.
        const juce::MemoryBlock body (bytes + headerBytes, length);
        received.removeSection (0, headerBytes + length);

        if (length > 0)
            messageReceived (body);
    }
}

void DaemonIPM::closeSocket()
{
    // std::exchange makes a second call do nothing; the callback goes before the descriptor
    // closes, and any partial frame in received is dropped.
    if (! std::exchange (watchingSocket, false))
        return;

    juce::LinuxEventLoop::unregisterFdCallback (socket.getRawSocketHandle());
    socket.close();
    received.reset();
}

void DaemonIPM::connectionLost()
{
    endMessageLoop();
}

void DaemonIPM::tick()
{
    sendMessage (MessageID::heartbeat, {});

    // The count is compared before it grows: with maxMissedHeartbeats at 5, ticks that see 0 to 4
    // carry on, and the sixth tick in a row without a reply sees 5 and ends the loop.
    if (missedHeartbeats++ >= maxMissedHeartbeats)
        endMessageLoop();
}

void DaemonIPM::endMessageLoop()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
