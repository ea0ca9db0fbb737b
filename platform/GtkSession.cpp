#include "GtkSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtk/gtk.h>

namespace
{
    // gtk_init may run only once in a process, so its outcome outlives every session.
    bool startGtk()
    {
        static const bool started = []
        {
            if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
                return false;

            // Number formatting must not follow the user's locale, and the plug needs X11.
            gtk_disable_setlocale();
            gdk_set_allowed_backends ("x11");
            return gtk_init_check (nullptr, nullptr) != FALSE;
        }();

        return started;
    }

    constexpr int maxIterationsPerTurn = 200;

    // When GLib's context is busy elsewhere (it never is on this thread), look again soon.
    constexpr int retryIntervalMs = 5;
}

GtkSession::GtkSession()
    : available (startGtk())
{
    if (available)
        pump();
}

GtkSession::~GtkSession()
{
    stopTimer();

    for (const auto& [fd, events] : watchedDescriptors)
        juce::LinuxEventLoop::unregisterFdCallback (fd);
}

void GtkSession::timerCallback()
{
    pump();
}

void GtkSession::pump()
{
    // A dispatch may run a nested loop that reaches a ready descriptor again.
    if (pumping)
        return;

    // A dispatched callback may destroy the last web view, and with it this session.
    const juce::WeakReference<GtkSession> session (this);
    pumping = true;

    for (int i = 0; i < maxIterationsPerTurn; ++i)
    {
        const auto dispatched = g_main_context_iteration (nullptr, FALSE) != FALSE;

        if (session == nullptr)
            return;

        if (! dispatched)
            break;
    }

    pumping = false;
    watchNextWork();
}

void GtkSession::watchNextWork()
{
    auto* context = g_main_context_default();

    if (! g_main_context_acquire (context))
    {
        startTimer (retryIntervalMs);
        return;
    }

    // One turn of GLib's cycle without its dispatch: which descriptors its sources poll, how
    // long until its next time-out, and whether something is ready already.
    gint priority = 0;
    g_main_context_prepare (context, &priority);

    gint timeoutMs = -1;
    auto capacity = (gint) (pollStorage.size() / sizeof (GPollFD));
    auto count = g_main_context_query (context, priority, &timeoutMs, reinterpret_cast<GPollFD*> (pollStorage.data()), capacity);

    if (count > capacity)
    {
        pollStorage.resize ((size_t) count * sizeof (GPollFD));
        capacity = count;
        count = g_main_context_query (context, priority, &timeoutMs, reinterpret_cast<GPollFD*> (pollStorage.data()), capacity);
    }

    auto* fds = reinterpret_cast<GPollFD*> (pollStorage.data());

    for (gint i = 0; i < count; ++i)
        fds[i].revents = 0;

    const auto ready = g_main_context_check (context, priority, fds, count) != FALSE;
    g_main_context_release (context);

    std::map<int, short> wanted;

    for (gint i = 0; i < count; ++i)
        wanted[fds[i].fd] = (short) (wanted[fds[i].fd] | (short) fds[i].events);

    for (auto it = watchedDescriptors.begin(); it != watchedDescriptors.end();)
    {
        if (const auto w = wanted.find (it->first); w == wanted.end() || w->second != it->second)
        {
            juce::LinuxEventLoop::unregisterFdCallback (it->first);
            it = watchedDescriptors.erase (it);
        }
        else
        {
            ++it;
        }
    }

    for (const auto& [fd, events] : wanted)
    {
        if (watchedDescriptors.count (fd) == 0)
        {
            // JUCE may still call a callback unregistered during the same poll, after this
            // session has gone.
            juce::LinuxEventLoop::registerFdCallback (fd, [session = juce::WeakReference<GtkSession> (this)] (int)
            {
                if (auto* live = session.get())
                    live->pump();
            }, events);
            watchedDescriptors[fd] = events;
        }
    }

    if (ready || timeoutMs == 0)
        startTimer (1);
    else if (timeoutMs > 0)
        startTimer (timeoutMs);
    else
        stopTimer();
}
