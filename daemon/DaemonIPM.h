#pragma once

#include "InterprocessManager.h"
#include "MessageThreadTicker.h"

/*  The daemon's end of the link: connects once to the application, sends a heartbeat every
    second, and ends the daemon's message loop when the application says quit, when the
    connection breaks, or when six ticks pass without a heartbeat from the application.
    Capture commands are added to its handler table by the coordinator that owns it.

    The socket is read on the message thread, which the message loop wakes when bytes arrive:
    the daemon keeps no reader thread that wakes ten times a second to look for them. A frame
    with a wrong magic number or an implausible length breaks the connection.
*/
class DaemonIPM : public IInterProcessManager
{
public:
    explicit DaemonIPM (int portNumber = linkPort);
    ~DaemonIPM() override;

    bool connectToSocket() override;
    juce::String getSenderName() const override { return "daemon"; }

    void connectionMade() override {}
    void connectionLost() override;

protected:
    bool writeFrame (const juce::MemoryBlock& body) override;

private:
    void readAvailableBytes();
    void deliverCompleteFrames();
    void closeSocket();
    void tick();
    static void endMessageLoop();

    /** Link messages are short JSON texts; a header claiming more is not a link peer. */
    static constexpr juce::uint32 maxFrameBytes = 1 << 20;

    juce::StreamingSocket socket;
    bool watchingSocket = false;
    juce::MemoryBlock received;

    const int maxMissedHeartbeats = 5;
    int missedHeartbeats = 0;
    MessageThreadTicker heartbeat;      // last: it stops first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DaemonIPM)
};
