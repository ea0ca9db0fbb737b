/*
 * Speaks the length-prefixed JSON link over a loopback TCP socket, either by connecting out or by
 * accepting one connection on a listener. body builds outgoing messages and frame wraps them.
 * Incoming bytes pass through readExactly, readFrame, readMessage and waitForMessage; each layer
 * adds one check, and all of them share the caller's deadline.
 */
#include "RawLinkPeer.h"

int RawLinkPeer::findFreePort()
{
    juce::StreamingSocket probe;

    if (! probe.createListener (0, "127.0.0.1"))
        return 0;

    // The probe closes when it goes out of scope, which leaves the port free for the caller; 0
    // means no listener could be made.
    return probe.getBoundPort();
}

std::unique_ptr<RawLinkPeer> RawLinkPeer::connectTo (int port, int timeoutMs)
{
    std::unique_ptr<RawLinkPeer> peer (new RawLinkPeer());
    peer->socket = std::make_unique<juce::StreamingSocket>();

    // On failure the half-built peer is destroyed and null is returned.
    if (! peer->socket->connect ("127.0.0.1", port, timeoutMs))
        return nullptr;

    return peer;
}

std::unique_ptr<RawLinkPeer> RawLinkPeer::listenOn (int port)
{
    std::unique_ptr<RawLinkPeer> peer (new RawLinkPeer());
    peer->listener = std::make_unique<juce::StreamingSocket>();

    if (! peer->listener->createListener (port, "127.0.0.1"))
        return nullptr;

    return peer;
}

int RawLinkPeer::getListeningPort() const
{
    return listener != nullptr ? listener->getBoundPort() : 0;
}

bool RawLinkPeer::accept (int timeoutMs)
{
    if (listener == nullptr || listener->waitUntilReady (true, timeoutMs) != 1)
        return false;

    // Replaces any earlier connection, which closes when its socket is destroyed.
    socket.reset (listener->waitForNextConnection());
    return socket != nullptr;
}

bool RawLinkPeer::isConnected() const
{
    return socket != nullptr && socket->isConnected();
}

void RawLinkPeer::close()
{
    socket.reset();
}

juce::MemoryBlock RawLinkPeer::frame (const juce::MemoryBlock& body, juce::uint32 magicNumber)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magicNumber);          // little-endian, as the framing wants
    // The eight-byte header holds the magic number and then the body length, so a five-byte body
    // makes a thirteen-byte frame.
    out.writeInt ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock RawLinkPeer::frame (const juce::String& jsonBody)
{
    const auto* utf8 = jsonBody.toRawUTF8();
    // The body is the UTF-8 bytes up to the first zero byte, with no terminator.
    return frame (juce::MemoryBlock (utf8, std::strlen (utf8)));
}

juce::String RawLinkPeer::body (const juce::String& sender, int messageId, const juce::var& payload)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("sender", sender);
    object->setProperty ("messageId", messageId);
    object->setProperty ("payload", payload);
    return juce::JSON::toString (juce::var (object.release()));
}

bool RawLinkPeer::sendRaw (const juce::MemoryBlock& bytes)
{
    // A single write must take the whole block; a partial write counts as a failure.
    return socket != nullptr && socket->write (bytes.getData(), (int) bytes.getSize()) == (int) bytes.getSize();
}

bool RawLinkPeer::sendMessage (const juce::String& sender, int messageId, const juce::var& payload)
{
    return sendRaw (frame (body (sender, messageId, payload)));
}

std::optional<juce::MemoryBlock> RawLinkPeer::readExactly (int numBytes, int timeoutMs)
{
    if (socket == nullptr)
        return {};

    juce::MemoryBlock data ((size_t) numBytes);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int got = 0;

    while (got < numBytes)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // The deadline covers all reads, so a frame that trickles in still has only timeoutMs in
        // total; an expired deadline, a quiet socket or a closed peer returns nothing.
        if (now >= deadline || socket->waitUntilReady (true, (int) (deadline - now)) != 1)
            return {};

        const auto n = socket->read (static_cast<char*> (data.getData()) + got, numBytes - got, false);

        if (n <= 0)
            return {};

        got += n;
    }

    return data;
}

std::optional<juce::MemoryBlock> RawLinkPeer::readFrame (int timeoutMs)
{
    const auto header = readExactly (8, timeoutMs);

    if (! header)
        return {};

    const auto* words = static_cast<const juce::uint8*> (header->getData());

    // A wrong magic number fails the read after the eight header bytes have already been consumed.
    if (juce::ByteOrder::littleEndianInt (words) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (words + 4);

    // An empty body returns at once, without another read.
    if (length == 0)
        return juce::MemoryBlock();

    return readExactly (length, timeoutMs);
}

std::optional<juce::var> RawLinkPeer::readMessage (int timeoutMs)
{
    const auto block = readFrame (timeoutMs);

    if (! block)
        return {};

    // Text that is not JSON parses to a void var, which still comes back as a value.
    return juce::JSON::parse (block->toString());
}

std::optional<juce::var> RawLinkPeer::waitForMessage (int messageId, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return {};

        auto message = readMessage ((int) (deadline - now));

        if (! message)
            return {};

        // Messages with other ids are read and dropped; a missing messageId converts to 0.
        if ((int) (*message)["messageId"] == messageId)
            return message;
    }
}

bool RawLinkPeer::waitForClose (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (socket != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        if (socket->waitUntilReady (true, (int) (deadline - now)) != 1)
            continue;

        char scratch[512];

        // Any data that arrives is thrown away; a read of zero or less means the peer closed or
        // the socket failed, and counts as closed.
        if (socket->read (scratch, sizeof (scratch), false) <= 0)
            return true;
    }

    return true;
}
