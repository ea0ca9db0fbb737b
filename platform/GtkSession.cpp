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

    constexpr int pumpIntervalMs = 5;
    constexpr int maxIterationsPerTick = 200;
}

GtkSession::GtkSession()
    : available (startGtk())
{
    if (available)
        startTimer (pumpIntervalMs);
}

GtkSession::~GtkSession()
{
    stopTimer();
}

void GtkSession::timerCallback()
{
    for (int i = 0; i < maxIterationsPerTick && g_main_context_iteration (nullptr, FALSE); ++i)
    {}
}
