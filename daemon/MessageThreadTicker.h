#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/*  Calls a function on the message thread once per period, woken by a timer file descriptor
    that the message loop polls along with its own.

    juce::Timer needs JUCE's timer thread, which wakes ten times a second whatever the period;
    the daemon ticks once a second and otherwise sleeps until the sound server or the link has
    something for it. Ticks that fall due while the message thread is busy become one call.
*/
class MessageThreadTicker
{
public:
    /** Starts ticking at once; the first call comes one period from now. */
    MessageThreadTicker (int periodMs, std::function<void()> onTick);
    ~MessageThreadTicker();

private:
    int timerFd = -1;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadTicker)
};
