#pragma once

#include "InterprocessManager.h"

/*  The daemon's end of the link: connects once to the application, sends a heartbeat every
    second, and ends the daemon's message loop when the application says quit, when the
    connection breaks, or when six ticks pass without a heartbeat from the application.
    Capture commands are added to its handler table by the coordinator that owns it.
*/
class DaemonIPM : public IInterProcessManager,
                  private juce::Timer
{
public:
    explicit DaemonIPM (int portNumber = linkPort);
    ~DaemonIPM() override;

    bool connectToSocket() override;
    juce::String getSenderName() const override     { return "daemon"; }

    void connectionMade() override {}
    void connectionLost() override;

private:
    void timerCallback() override;
    static void endMessageLoop();

    const int maxMissedHeartbeats = 5;
    int missedHeartbeats = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DaemonIPM)
};
