#include "PluginIPM.h"
#include "QuorvantelConnectionServer.h"

const char* const PluginIPM::attachFailedMessage =
    "Quorvantels recorder was not able to attach to the browser. If this persists, please report this to KVAudio";

const char* const PluginIPM::crashedMessage =
    "Quorvantels background recorder has crashed. You may need to relaunch Quorvantel if the problem does not fix itself. "
    "If this problem persists, please report this bug to KVAudio.";

PluginIPM::PluginIPM (juce::File daemonExecutable, int portNumber)
    : IInterProcessManager (portNumber),
      daemonApp (std::move (daemonExecutable))
{
    handlers.emplace (MessageID::captureFailed, [this] (const MessageData&)
    {
        alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (attachFailedMessage));
    });
    handlers.emplace (MessageID::captureStarted, [] (const MessageData&) {});
    handlers.emplace (MessageID::heartbeat, [] (const MessageData&) {});  // the application keeps no watchdog
}

PluginIPM::~PluginIPM()
{
    // The quit is written before the socket closes, so a connected daemon ends with us.
    sendMessage (MessageID::quit, {});
    server.reset();
    stopTimer();

    // Closing now means the connection-lost callback never runs: no crash alert at shutdown.
    disconnect (-1, Notify::no);
}

juce::File PluginIPM::getDefaultDaemonApp()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
               .getChildFile ("KVAudio")
               .getChildFile ("Quorvantel")
               .getChildFile ("QuorvantelDaemon");
}

bool PluginIPM::connectToSocket()
{
    server = std::make_unique<QuorvantelConnectionServer> (*this);
    return server->beginWaitingForSocket (port, "127.0.0.1");
}

void PluginIPM::connectionMade()
{
    startTimer (1000);
    listeners.call ([] (Listener& l) { l.IPMConnectionMade(); });
}

void PluginIPM::connectionLost()
{
    alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (crashedMessage));
    listeners.call ([] (Listener& l) { l.IPMConnectionLost(); });
}

void PluginIPM::timerCallback()
{
    // Keeps going after a loss; those sends fail quietly.
    sendMessage (MessageID::heartbeat, {});
}
