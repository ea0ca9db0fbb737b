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
*/
class QuorvantelConnectionServer : public juce::InterprocessConnectionServer,
                                   private DaemonConnection::Verifier,
                                   private juce::Timer
{
public:
    static constexpr int verificationTimeoutMs = 2000;

    explicit QuorvantelConnectionServer (PluginIPM& owner);
    ~QuorvantelConnectionServer() override;

protected:
    juce::InterprocessConnection* createConnectionObject() override;

private:
    void firstFrameArrived (DaemonConnection&, const juce::MemoryBlock&) override;
    void timerCallback() override;
    void closeRejected (bool overdueToo);

    PluginIPM& link;

    // Connections waiting for their first frame; the server thread adds, the message thread removes.
    juce::CriticalSection unverifiedLock;
    std::vector<std::unique_ptr<DaemonConnection>> unverified;
    bool sweeping = false;   // under unverifiedLock: whether the sweep's timer runs

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuorvantelConnectionServer)
    JUCE_DECLARE_NON_COPYABLE (QuorvantelConnectionServer)
};
