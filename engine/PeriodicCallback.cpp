#include "PeriodicCallback.h"

PeriodicCallback::PeriodicCallback (int intervalMilliseconds, std::function<void()> callbackToUse)
    : callback (std::move (callbackToUse))
{
    startTimer (intervalMilliseconds);
}

PeriodicCallback::~PeriodicCallback()
{
    stopTimer();
}

void PeriodicCallback::timerCallback()
{
    callback();
}
