#pragma once

#include "InterprocessManager.h"
#include "AlertDispatcher.h"

class QuorvantelConnectionServer;

/**
    The application's end of the link to the capture daemon: a TCP server on 127.0.0.1.

    It takes one daemon connection at a time, sends a heartbeat every second once a daemon has
    connected, posts an alert when the daemon cannot attach its capture or the connection breaks,
    and tells the daemon to quit when it is destroyed. It does not listen until connectToSocket().
    Everything but the accepting runs on the message thread.
*/
class PluginIPM : public IInterProcessManager,
                  public juce::Timer
{
public:
    /** The daemon's executable and the port to listen on. */
    PluginIPM (juce::File daemonExecutable, int portNumber);
    ~PluginIPM() override;

    /** Where the shipped daemon lies: the machine-wide application data folder + KVAudio/Quorvantel. */
    static juce::File getDefaultDaemonApp();

    /** Starts listening; true when the socket is bound and the server thread runs. */
    bool connectToSocket() override;
    juce::String getSenderName() const override    { return "plugin"; }

    void connectionMade() override;
    void connectionLost() override;

    /** The daemon's executable; the processor launches it only when it exists and listening started. */
    const juce::File daemonApp;

    static const char* const attachFailedMessage;
    static const char* const crashedMessage;

private:
    void timerCallback() override;

    std::unique_ptr<QuorvantelConnectionServer> server;
    juce::SharedResourcePointer<AlertDispatcher> alertDispatcher;

    JUCE_DECLARE_NON_COPYABLE (PluginIPM)
};
