#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls a function on the message thread at a fixed interval for as long as it lives: how the
    engine picks up the flags its audio thread raises. Create and destroy it on the message thread. */
class PeriodicCallback : private juce::Timer
{
public:
    PeriodicCallback (int intervalMilliseconds, std::function<void()> callbackToUse);
    ~PeriodicCallback() override;

private:
    void timerCallback() override;

    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeriodicCallback)
};
