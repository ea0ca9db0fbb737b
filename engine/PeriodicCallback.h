#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** Calls a function on the message thread at a fixed interval while it has something to pick
    up: how the engine collects the flags its audio thread raises. The function returns whether
    it wants to be called again; once it returns false the calls stop (so an idle engine wakes
    nobody) until wake() starts them again.

    Create and destroy it on the message thread; wake() may be called from any thread but the
    audio thread. It starts awake. */
class PeriodicCallback : private juce::Timer
{
public:
    PeriodicCallback (int intervalMilliseconds, std::function<bool()> callbackToUse);
    ~PeriodicCallback() override;

    /** Starts the calls again, if they had stopped; call it after whatever will raise flags has
        been set going, so the function sees it. */
    void wake();

    bool isAwake() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;

    const int interval;
    std::function<bool()> callback;
    std::atomic<bool> woken { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeriodicCallback)
};
