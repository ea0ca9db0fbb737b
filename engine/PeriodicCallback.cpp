#include "PeriodicCallback.h"

PeriodicCallback::PeriodicCallback (int intervalMilliseconds, std::function<bool()> callbackToUse)
    : interval (intervalMilliseconds),
      callback (std::move (callbackToUse))
{
    startTimer (interval);
}

PeriodicCallback::~PeriodicCallback()
{
    stopTimer();
}

void PeriodicCallback::wake()
{
    woken = true;
    startTimer (interval);
}

void PeriodicCallback::timerCallback()
{
    // The mark is taken before the function looks at the state: a wake that comes later either
    // leaves it for the check below or starts the timer after the stop.
    woken = false;

    if (callback())
        return;

    stopTimer();

    if (woken.exchange (false))
        startTimer (interval);
}
