#include "DelayedCall.h"

DelayedCall::~DelayedCall()
{
    stopTimer();
}

void DelayedCall::callAfter (int milliseconds, std::function<void()> functionToCall)
{
    function = std::move (functionToCall);
    startTimer (milliseconds);
}

void DelayedCall::timerCallback()
{
    stopTimer();

    // The call may ask again, or take this object's owner with it: nothing here is touched after.
    const auto toCall = std::move (function);
    function = nullptr;
    toCall();
}
