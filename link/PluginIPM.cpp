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
    linked = false;
    link.reset();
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
    return server->startListening (port);
}

void PluginIPM::adopt (std::unique_ptr<DaemonConnection> connection, const MessageData& firstMessage)
{
    DaemonConnection::Link& self = *this;
    connection->markVerified (self);

    // The object of a lost link was kept until now: it may have been inside its own callback.
    link = std::move (connection);
    linked = true;

    connectionMade();
    dispatch (firstMessage);
}

bool PluginIPM::writeFrame (const juce::MemoryBlock& body)
{
    return linked.load() && link != nullptr && link->sendMessage (body);
}

void PluginIPM::linkFrameArrived (const juce::MemoryBlock& body)
{
    messageReceived (body);
}

void PluginIPM::linkLost()
{
    if (! linked.exchange (false))
        return;

    connectionLost();
}

void PluginIPM::connectionMade()
{
    // The daemon's watchdog has counted since the daemon started, and a slow start of this
    // program may have kept the connection waiting for seconds: the first heartbeat goes out now
    // rather than a tick later.
    sendMessage (MessageID::heartbeat, {});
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
    // A frame with a wrong magic number ends the connection's reader without a loss callback:
    // such a link is closed and its loss reported here.
    if (linked.load() && link != nullptr && ! link->isConnected())
    {
        link->disconnect (-1, Notify::no);
        linkLost();
    }

    // Keeps going after a loss; those sends fail quietly.
    sendMessage (MessageID::heartbeat, {});
}
