#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/*  Turns SIGTERM and SIGINT into a call on the message thread, so that a daemon asked to end
    by the system shuts down the same way as when the application tells it to: capture stopped,
    private sink removed, shared buffer released.

    The signal handler only writes a byte into a pipe that the message loop watches. One watcher
    at a time; destruction restores the default handlers.
*/
class TerminationSignalWatcher
{
public:
    explicit TerminationSignalWatcher (std::function<void()> onTerminationRequest);
    ~TerminationSignalWatcher();

private:
    int pipeEnds[2] = { -1, -1 };
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE (TerminationSignalWatcher)
};
