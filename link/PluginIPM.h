#pragma once

#include "AlertDispatcher.h"
#include "DaemonConnection.h"
#include "InterprocessManager.h"

#include <atomic>

class QuorvantelConnectionServer;

/**
    The application's end of the link to the capture daemon: a TCP server on 127.0.0.1.

    It takes one daemon connection at a time, and a connection counts as the daemon's only once
    its first frame is a valid message from "daemon" (see QuorvantelConnectionServer). It sends a
    heartbeat when a daemon connects and every second from then on, posts an alert when the
    daemon cannot attach its capture or the connection breaks (also when a malformed frame ends
    it), and tells the daemon to quit when it is destroyed. It does not listen until
    connectToSocket().

    The socket lives in the verified DaemonConnection, not in this object's own connection base,
    which stays unused on this end. Everything but the accepting runs on the message thread.
*/
class PluginIPM : public IInterProcessManager,
                  public juce::Timer,
                  private DaemonConnection::Link
{
public:
    /** The daemon's executable and the port to listen on. */
    PluginIPM (juce::File daemonExecutable, int portNumber);
    ~PluginIPM() override;

    /** Where the shipped daemon lies: the machine-wide application data folder + KVAudio/Quorvantel. */
    static juce::File getDefaultDaemonApp();

    /** Starts listening; true when the socket is bound and the server thread runs. */
    bool connectToSocket() override;
    juce::String getSenderName() const override { return "plugin"; }

    void connectionMade() override;
    void connectionLost() override;

    /** True while a verified daemon connection is live. Any thread. */
    bool isConnected() const noexcept { return linked.load(); }

    /** The daemon's executable; the processor launches it only when it exists and listening started. */
    const juce::File daemonApp;

    static const char* const attachFailedMessage;
    static const char* const crashedMessage;

private:
    friend class QuorvantelConnectionServer;

    /** Makes a verified connection the link and delivers its first message. */
    void adopt (std::unique_ptr<DaemonConnection> connection, const MessageData& firstMessage);

    void timerCallback() override;
    bool writeFrame (const juce::MemoryBlock& body) override;
    void linkFrameArrived (const juce::MemoryBlock& body) override;
    void linkLost() override;

    std::unique_ptr<QuorvantelConnectionServer> server;
    std::unique_ptr<DaemonConnection> link;
    std::atomic<bool> linked { false };
    juce::SharedResourcePointer<AlertDispatcher> alertDispatcher;

    JUCE_DECLARE_NON_COPYABLE (PluginIPM)
};
