#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** JUCE's message loop for a program with windows on X11, which also handles the X events that
    Xlib has already read.

    JUCE handles X events when its display connection's socket turns readable. But Xlib reads
    that socket whenever the message thread makes a round trip on the display (a property or
    geometry query, a pointer query, a sync), and keeps the events that came before the reply in
    a queue of its own: the socket is then empty, and those events would wait for the next X
    traffic, for ever on a quiet display. So before each sleep this loop hands whatever waits in
    that queue to JUCE's X handler; it costs nothing while nothing happens.

    Message thread only. */
class X11MessageLoop
{
public:
    /** Runs the loop until the application quits, as JUCE's own loop would. */
    static void run();

    /** Runs the loop while the condition holds, asked before each sleep. */
    static void runWhile (const std::function<bool()>& condition);

private:
    static void dispatchEventsAlreadyRead();
};
