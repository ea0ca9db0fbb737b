#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  The other end of the link for tests, on a plain TCP socket: it sees and sends the exact bytes
    (8-byte header of magic and little-endian length, then the JSON body), so tests check the
    wire form rather than trusting the same code on both ends.

    Either connect it to a program that listens (as the daemon would), or let it listen and accept
    a program that connects (as the application would).
*/
class RawLinkPeer
{
public:
    static constexpr juce::uint32 magic = 0xF2B49E2C;

    /** A port on 127.0.0.1 that nothing listened on a moment ago. */
    static int findFreePort();

    /** Connects to a listening program; nullptr on failure. */
    static std::unique_ptr<RawLinkPeer> connectTo (int port, int timeoutMs = 2000);

    /** Listens on 127.0.0.1 (port 0 picks a free one); accept() takes the program's connection. */
    static std::unique_ptr<RawLinkPeer> listenOn (int port = 0);

    int getListeningPort() const;
    bool accept (int timeoutMs);
    bool isConnected() const;
    void close();

    /** One frame around a body, exactly as it travels. */
    static juce::MemoryBlock frame (const juce::MemoryBlock& body, juce::uint32 magicNumber = magic);
    static juce::MemoryBlock frame (const juce::String& jsonBody);

    /** The JSON body of a message as a program writes it. */
    static juce::String body (const juce::String& sender, int messageId, const juce::var& payload = {});

    bool sendRaw (const juce::MemoryBlock& bytes);
    bool sendMessage (const juce::String& sender, int messageId, const juce::var& payload = {});

    /** Exactly numBytes, or nothing when they did not arrive in time. */
    std::optional<juce::MemoryBlock> readExactly (int numBytes, int timeoutMs);

    /** The next frame's body; nothing on time-out, closed socket or a bad magic number. */
    std::optional<juce::MemoryBlock> readFrame (int timeoutMs);

    /** The next message parsed; nothing as readFrame. */
    std::optional<juce::var> readMessage (int timeoutMs);

    /** Reads messages until one with this id arrives, skipping others (e.g. heartbeats). */
    std::optional<juce::var> waitForMessage (int messageId, int timeoutMs);

    /** True when the program closed the connection within the time. */
    bool waitForClose (int timeoutMs);

private:
    RawLinkPeer() = default;

    std::unique_ptr<juce::StreamingSocket> listener, socket;

    JUCE_DECLARE_NON_COPYABLE (RawLinkPeer)
};
