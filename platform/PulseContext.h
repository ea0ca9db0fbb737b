#pragma once

#include <juce_core/juce_core.h>

#include <pulse/pulseaudio.h>

/*  A connection to the sound server with its own threaded main loop.

    The main loop's thread runs every libpulse callback, holding the loop's lock. Other threads
    talk to the server only while they hold that lock (a ScopedLock), and wait for answers with
    waitFor() or waitUntil(), which let the loop's thread run meanwhile. Operations and state
    changes of the connection wake the waiter by themselves; other callbacks that a waiter
    depends on call signal().
*/
class PulseContext
{
public:
    /** Starts the main loop's thread; nothing talks to a server until connect().
        An empty address means the default server. */
    PulseContext (const juce::String& clientName, const juce::String& serverAddress);
    ~PulseContext();

    /** Holds the main loop's lock for its lifetime. */
    class ScopedLock
    {
    public:
        explicit ScopedLock (PulseContext& c) : context (c) { pa_threaded_mainloop_lock (context.mainloop); }
        ~ScopedLock() { pa_threaded_mainloop_unlock (context.mainloop); }

    private:
        PulseContext& context;
        JUCE_DECLARE_NON_COPYABLE (ScopedLock)
    };

    /** Connects, without starting a server, unless a working connection is there already.
        Call with the lock held. False when the server cannot be reached. */
    bool connect();

    /** Call with the lock held: waits until the operation has ended (or the connection broke),
        then releases it. False when the operation did not complete. */
    bool waitFor (pa_operation* operation);

    /** Call with the lock held: starts an operation that reports success, through the callback
        and user data given to start, and waits for it. True when it ended and succeeded. */
    template <typename StartOperation>
    bool succeeds (StartOperation&& start)
    {
        int success = 0;
        return waitFor (start (storeSuccess, &success)) && success != 0;
    }

    /** Call with the lock held: waits until the predicate holds or the connection breaks.
        False when the connection broke first. */
    bool waitUntil (const std::function<bool()>& predicate);

    /** Call with the lock held: lets the loop's thread run for the given time, as a wait that
        nothing ends early. False when the connection broke meanwhile. */
    bool pause (int milliseconds);

    /** Wakes the thread waiting in waitFor() or waitUntil(); for callbacks on the loop's thread. */
    void signal() noexcept;

    bool isConnected() const noexcept;

    /** Call with the lock held: ends the connection. Operations still pending are cancelled,
        so no callback that belongs to it runs afterwards. */
    void disconnect();

    /** Null until connect() succeeds. */
    pa_context* get() const noexcept { return context; }

    /** Text of the connection's last error. */
    juce::String getLastError() const;

private:
    static void storeSuccess (pa_context*, int success, void* result) noexcept;

    juce::String clientName, serverAddress;
    pa_threaded_mainloop* mainloop = nullptr;
    pa_context* context = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PulseContext)
};
