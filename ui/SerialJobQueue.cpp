/*
 * Queues jobs in a locked deque that one worker thread drains in posting order, waiting on an
 * event while empty.
 */
#include "SerialJobQueue.h"

SerialJobQueue::SerialJobQueue()
    : juce::Thread ("Sample player jobs")
{
    // A failed start makes post refuse jobs rather than queue ones nothing would run.
    started = startThread();
}

SerialJobQueue::~SerialJobQueue()
{
    signalThreadShouldExit();
    // Wakes an idle worker so it sees the exit flag; stopThread then waits without limit.
    jobPosted.signal();
    stopThread (-1);
}

bool SerialJobQueue::post (std::function<void()> job)
{
    if (! started)
        return false;

    {
        const juce::ScopedLock sl (lock);
        jobs.push_back (std::move (job));
    }

    jobPosted.signal();
    return true;
}

std::function<void()> SerialJobQueue::takeNextJob()
{
    const juce::ScopedLock sl (lock);

    if (jobs.empty())
        return {};

    auto job = std::move (jobs.front());
    jobs.pop_front();
    return job;
}

void SerialJobQueue::run()
{
    for (;;)
    {
        if (auto job = takeNextJob())
        {
            // Run outside the lock, so posting never waits for a job to finish.
            job();
            continue;
        }

        // Only an empty queue may end the thread: what was posted before the end still runs.
        if (threadShouldExit())
            return;

        jobPosted.wait (-1);
    }
}
