#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** Calls a function once on the message thread after a delay, for as long as its owner lives:
    held as a member, it takes a pending call with it when the owner goes, so nothing outlives
    the object it calls back into and nothing is left pending at quit. Asking again before the
    call comes replaces it and starts the delay afresh.

    Message thread only. */
class DelayedCall : private juce::Timer
{
public:
    DelayedCall() = default;
    ~DelayedCall() override;

    void callAfter (int milliseconds, std::function<void()> functionToCall);

private:
    void timerCallback() override;

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayedCall)
};
