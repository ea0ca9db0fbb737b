/*
 * Lists the process ids of the sound server's clients and playing streams by running a private
 * PulseAudio main loop on the calling thread. It connects without autospawn, waits for the context
 * to become ready, then requests both lists at once. Each record's process-id property goes
 * through Collected::add, and the loop runs until both lists report their end. Connecting and
 * listing share one deadline, and every failure path leaves a reason in lastError.
 */
#include "SoundClientList.h"

#include <pulse/pulseaudio.h>

#include <memory>

namespace
{
    struct MainLoopDeleter
    {
        void operator() (pa_mainloop* m) const noexcept { pa_mainloop_free (m); }
    };
    struct ContextDeleter
    {
        void operator() (pa_context* c) const noexcept
        {
            // Disconnects before dropping the reference, so a context that is still connected is
            // closed along with the object.
            pa_context_disconnect (c);
            pa_context_unref (c);
        }
    };

    /** What the two list operations collect. */
    struct Collected
    {
        std::vector<int> pids;
        // Counts finished lists; it reaches 2 once both the client list and the stream list have
        // ended.
        int listsDone = 0;

        void add (const pa_proplist* properties)
        {
            const char* text = pa_proplist_gets (properties, PA_PROP_APPLICATION_PROCESS_ID);

            if (text == nullptr)
                return;

            const auto pid = juce::String (text).trim();

            // Nine digits at most keeps getIntValue within int range: "999999999" passes, and the
            // ten-digit "1234567890" is dropped.
            if (pid.isEmpty() || ! pid.containsOnly ("0123456789") || pid.length() > 9)
                return;

            const auto value = pid.getIntValue();

            // The linear search keeps each process once, at the place it first appeared.
            if (value > 0 && std::find (pids.begin(), pids.end(), value) == pids.end())
                pids.push_back (value);
        }
    };

    /** The callback of both list operations: a client's or a stream's record, then the end. */
    template <typename Info>
    void collect (pa_context*, const Info* info, int eol, void* data)
    {
        auto& collected = *static_cast<Collected*> (data);

        // Any nonzero eol marks the end of a list, so that list counts as done even if it brought
        // no records.
        if (eol != 0)
            ++collected.listsDone;
        else if (info != nullptr)
            collected.add (info->proplist);
    }
}

SoundClientList::SoundClientList (juce::String address, int timeout)
    : serverAddress (std::move (address)), timeoutMs (timeout)
{
}

std::optional<std::vector<int>> SoundClientList::getProcessIds()
{
    lastError.clear();

    std::unique_ptr<pa_mainloop, MainLoopDeleter> loop (pa_mainloop_new());

    if (loop == nullptr)
    {
        lastError = "no main loop";
        return {};
    }

    std::unique_ptr<pa_context, ContextDeleter> context (pa_context_new (pa_mainloop_get_api (loop.get()), "Quorvantel"));

    if (context == nullptr)
    {
        lastError = "no context";
        return {};
    }

    // One deadline covers both the connection and the listing, so the whole call waits at most
    // timeoutMs.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Runs the loop until the condition holds, the connection fails or the time is up.
    const auto runUntil = [&] (const std::function<bool()>& condition)
    {
        while (! condition())
        {
            if (! PA_CONTEXT_IS_GOOD (pa_context_get_state (context.get())))
                return false;

            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                return false;

            // pa_mainloop_prepare takes microseconds, so 250 ms left becomes 250000; a failure in
            // any of the three steps stops the wait.
            if (pa_mainloop_prepare (loop.get(), (int) (deadline - now) * 1000) < 0
                || pa_mainloop_poll (loop.get()) < 0
                || pa_mainloop_dispatch (loop.get()) < 0)
                return false;
        }

        return true;
    };

    const auto fail = [&] (const juce::String& what) -> std::optional<std::vector<int>>
    {
        const auto error = pa_context_errno (context.get());
        // An errno of 0 means the server reported no error, so the failure is put down to the
        // deadline running out.
        lastError = what + (error != 0 ? ": " + juce::String (pa_strerror (error)) : juce::String (": no answer in time"));
        return {};
    };

    // Never start a server of our own.
    if (pa_context_connect (context.get(), serverAddress.isEmpty() ? nullptr : serverAddress.toRawUTF8(),
                            PA_CONTEXT_NOAUTOSPAWN, nullptr)
        < 0)
        return fail ("cannot connect");

    if (! runUntil ([&] { return pa_context_get_state (context.get()) == PA_CONTEXT_READY; }))
        return fail ("cannot connect");

    Collected collected;
    auto* clients = pa_context_get_client_info_list (context.get(), collect<pa_client_info>, &collected);
    // Both requests are sent before the loop runs, so the two lists are collected in a single
    // wait.
    auto* streams = pa_context_get_sink_input_info_list (context.get(), collect<pa_sink_input_info>, &collected);

    const auto listed = clients != nullptr && streams != nullptr
                     && runUntil ([&] { return collected.listsDone == 2; });

    for (auto* operation : { clients, streams })
    {
        if (operation == nullptr)
            continue;

        // Operations still running are cancelled, so their callbacks cannot reach collected once
        // this function returns.
        if (pa_operation_get_state (operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel (operation);

        pa_operation_unref (operation);
    }

    if (! listed)
        return fail ("cannot list the clients");

    return collected.pids;
}
