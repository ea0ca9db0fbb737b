#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>

/*  Runs jobs one at a time, in the order they were posted, on a thread of its own.

    Shared through juce::SharedResourcePointer<SerialJobQueue> by everything that drives the
    sample player, so the player never has two jobs at once. When the last holder goes, the jobs
    still queued are run before the thread ends.
*/
class SerialJobQueue : private juce::Thread
{
public:
    SerialJobQueue();
    ~SerialJobQueue() override;

    /** Queues a job; false (and the job dropped) when the thread could not be started. */
    bool post (std::function<void()> job);

private:
    void run() override;
    std::function<void()> takeNextJob();

    juce::CriticalSection lock;
    std::deque<std::function<void()>> jobs;
    juce::WaitableEvent jobPosted;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (SerialJobQueue)
};
