#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <future>
#include <thread>

/*  Waits for a future value on a thread of its own and posts a call of the callback with that
    value to the message thread.

    The destructor waits for the value (it joins the thread). A callback posted after the
    object has gone is dropped, so the callback may use whatever owns this object.
*/
class FutureCallback
{
public:
    FutureCallback (std::function<void (const juce::var&)> callback, std::future<juce::var> future);
    ~FutureCallback();

private:
    std::shared_ptr<std::function<void (const juce::var&)>> callback;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (FutureCallback)
};
