#pragma once

#include <juce_events/juce_events.h>

/** GTK, started once per process for the embedded web views, with GLib's main context turned
    from a message-thread timer so every WebKit signal and callback runs on the message thread.

    Hold it through a juce::SharedResourcePointer while any web view lives. GTK starts only when
    JUCE has a display; without one isAvailable() is false and no web view is made.
*/
class GtkSession : private juce::Timer
{
public:
    GtkSession();
    ~GtkSession() override;

    bool isAvailable() const noexcept   { return available; }

private:
    void timerCallback() override;

    bool available = false;

    JUCE_DECLARE_NON_COPYABLE (GtkSession)
};
