/*
 * Wraps a libpulse context and the threaded main loop that drives it. The constructor starts the
 * loop's thread. connect() builds a new context and waits for it to become ready. waitFor(),
 * waitUntil() and pause() all block on the loop's condition, which the callbacks set up here wake
 * through signal(). disconnect() detaches the state callback before dropping the context. The
 * destructor disconnects under the lock and only then stops the loop.
 */
#include "PulseContext.h"

PulseContext::PulseContext (const juce::String& name, const juce::String& address)
    : clientName (name), serverAddress (address), mainloop (pa_threaded_mainloop_new())
{
    jassert (mainloop != nullptr);
    pa_threaded_mainloop_start (mainloop);
}

PulseContext::~PulseContext()
{
    {
        // Disconnecting touches the context, so it happens under the loop's lock; the lock is
        // released before the loop is stopped, as libpulse requires.
        ScopedLock lock (*this);
        disconnect();
    }

    pa_threaded_mainloop_stop (mainloop);
    pa_threaded_mainloop_free (mainloop);
}

bool PulseContext::connect()
{
    if (isConnected())
        return true;

    // A connection that broke cannot be revived; a new context replaces it.
    disconnect();

    context = pa_context_new (pa_threaded_mainloop_get_api (mainloop), clientName.toRawUTF8());

    if (context == nullptr)
        return false;

    // Every state change wakes the waiter, so waitUntil() sees READY or a failed state as soon as
    // it happens.
    pa_context_set_state_callback (context,
                                   [] (pa_context*, void* self) { static_cast<PulseContext*> (self)->signal(); },
                                   this);

    // Never start a server of our own: a missing server is a failure the caller reports.
    if (pa_context_connect (context,
                            serverAddress.isEmpty() ? nullptr : serverAddress.toRawUTF8(),
                            PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0)
        return false;

    return waitUntil ([this] { return pa_context_get_state (context) == PA_CONTEXT_READY; });
}

bool PulseContext::waitFor (pa_operation* operation)
{
    if (operation == nullptr)
        return false;

    // The lock is held, so the operation cannot have ended before its callback is in place.
    pa_operation_set_state_callback (operation,
                                     [] (pa_operation*, void* self) { static_cast<PulseContext*> (self)->signal(); },
                                     this);

    // Returns false early when the connection breaks; the operation is then still running and is
    // cancelled below.
    const auto ended = waitUntil ([operation] { return pa_operation_get_state (operation) != PA_OPERATION_RUNNING; });

    if (! ended)
        pa_operation_cancel (operation);

    const auto done = ended && pa_operation_get_state (operation) == PA_OPERATION_DONE;
    pa_operation_unref (operation);
    return done;
}

bool PulseContext::waitUntil (const std::function<bool()>& predicate)
{
    for (;;)
    {
        if (predicate())
            return true;

        // Checked after the predicate, so a result that arrived just before a break still counts.
        if (context == nullptr || ! PA_CONTEXT_IS_GOOD (pa_context_get_state (context)))
            return false;

        // Releases the lock while asleep and takes it back before returning, which lets the loop's
        // thread run the callbacks meanwhile.
        pa_threaded_mainloop_wait (mainloop);
    }
}

bool PulseContext::pause (int milliseconds)
{
    if (context == nullptr)
        return false;

    struct Alarm
    {
        PulseContext& owner;
        bool rang = false;
    } alarm { *this };

    // The deadline is in microseconds: 250 ms gives now plus 250 × 1000 µs.
    auto* timer = pa_context_rttime_new (context, pa_rtclock_now() + (pa_usec_t) milliseconds * PA_USEC_PER_MSEC,
                                         [] (pa_mainloop_api*, pa_time_event*, const timeval*, void* a)
    {
        auto& ringing = *static_cast<Alarm*> (a);
        ringing.rang = true;
        ringing.owner.signal();
    },
                                         &alarm);

    if (timer == nullptr)
        return false;

    const auto intact = waitUntil ([&alarm] { return alarm.rang; });
    // The timer is freed before alarm, which its callback points to, goes out of scope.
    pa_threaded_mainloop_get_api (mainloop)->time_free (timer);
    return intact;
}

void PulseContext::storeSuccess (pa_context*, int success, void* result) noexcept
{
    *static_cast<int*> (result) = success;
}

void PulseContext::signal() noexcept
{
    pa_threaded_mainloop_signal (mainloop, 0);
}

bool PulseContext::isConnected() const noexcept
{
    return context != nullptr && pa_context_get_state (context) == PA_CONTEXT_READY;
}

juce::String PulseContext::getLastError() const
{
    return context != nullptr ? juce::String (pa_strerror (pa_context_errno (context)))
                              : juce::String ("no connection");
}

void PulseContext::disconnect()
{
    if (context == nullptr)
        return;

    // Cleared first, so disconnecting triggers no further signal() on this object.
    pa_context_set_state_callback (context, nullptr, nullptr);
    pa_context_disconnect (context);
    pa_context_unref (context);
    context = nullptr;
}
