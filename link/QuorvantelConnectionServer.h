#pragma once

#include "DaemonConnection.h"

#include <memory>
#include <vector>

class PluginIPM;

/**
    The link's listening socket.

    An accepted connection is not the daemon's until its first frame is a valid message from
    "daemon": only then is it handed to the PluginIPM as the link. A connection whose first frame
    is anything else, or that sends nothing valid within verificationTimeoutMs, is closed. While
    the link is live every newcomer is refused at once, because it could only be a second daemon
    or a stranger. Accepting runs on the server thread, everything else on the message thread.

    The listening socket and every accepted one are closed on exec: the processes this program
    starts (its web views' processes among them, which keep every descriptor they inherit) must
    not hold the link's port or a connection. JUCE makes both without the flag and keeps them to
    itself, so they are found by their port and marked as soon as they exist.
*/
class QuorvantelConnectionServer : public juce::InterprocessConnectionServer,
                                   private DaemonConnection::Verifier,
                                   private juce::Timer
{
public:
    static constexpr int verificationTimeoutMs = 2000;

    explicit QuorvantelConnectionServer (PluginIPM& owner);
    ~QuorvantelConnectionServer() override;

    /** Listens on 127.0.0.1 at the port; false when the socket cannot be bound. */
    bool startListening (int portNumber);

protected:
    juce::InterprocessConnection* createConnectionObject() override;

private:
    void firstFrameArrived (DaemonConnection&, const juce::MemoryBlock&) override;
    void timerCallback() override;
    void closeRejected (bool overdueToo);
    void closeLinkSocketsOnExec() const;

    PluginIPM& link;

    // Connections waiting for their first frame; the server thread adds, the message thread removes.
    juce::CriticalSection unverifiedLock;
    std::vector<std::unique_ptr<DaemonConnection>> unverified;
    bool sweeping = false;   // under unverifiedLock: whether the sweep's timer runs

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvantelConnectionServer)
    JUCE_DECLARE_NON_COPYABLE (QuorvantelConnectionServer)
};
