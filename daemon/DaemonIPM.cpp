#include "DaemonIPM.h"

DaemonIPM::DaemonIPM (int portNumber)
    : IInterProcessManager (portNumber)
{
    handlers.emplace (MessageID::quit, [] (const MessageData&) { endMessageLoop(); });
    handlers.emplace (MessageID::heartbeat, [this] (const MessageData&) { missedHeartbeats = 0; });

    // One attempt only: a daemon that finds no application ends by the heartbeat watchdog.
    connectToSocket();
    startTimer (1000);
}

DaemonIPM::~DaemonIPM()
{
    stopTimer();
}

bool DaemonIPM::connectToSocket()
{
    if (! juce::InterprocessConnection::connectToSocket ("127.0.0.1", port, 500))
        return false;

    // The application takes a connection for the daemon only once a valid frame arrives, and
    // closes one that stays silent; the first heartbeat goes out now rather than a tick later.
    sendMessage (MessageID::heartbeat, {});
    return true;
}

void DaemonIPM::connectionLost()
{
    endMessageLoop();
}

void DaemonIPM::timerCallback()
{
    sendMessage (MessageID::heartbeat, {});

    if (missedHeartbeats++ >= maxMissedHeartbeats)
        endMessageLoop();
}

void DaemonIPM::endMessageLoop()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
}
