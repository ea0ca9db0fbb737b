/*
 * Waits on a background thread and posts the value to the message thread, where a weak pointer to
 * the shared callback decides whether the callback is still called.
 */
#include "FutureCallback.h"

FutureCallback::FutureCallback (std::function<void (const juce::var&)> callbackToUse, std::future<juce::var> future)
    : callback (std::make_shared<std::function<void (const juce::var&)>> (std::move (callbackToUse)))
{
    thread = std::thread ([weakCallback = std::weak_ptr<std::function<void (const juce::var&)>> (callback),
                           future = std::move (future)]() mutable
    {
        // An invalid future is not waited on; the callback then receives a void var.
        auto value = future.valid() ? future.get() : juce::var();

        juce::MessageManager::callAsync ([weakCallback, value]
        {
            if (auto target = weakCallback.lock())
                (*target) (value);
        });
    });
}

FutureCallback::~FutureCallback()
{
    // Dropping the callback first means a value posted from now on reaches no one.
    callback.reset();

    if (thread.joinable())
        thread.join();
}
