#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

/** GTK, started once per process for the embedded web views, with GLib's main context run from
    JUCE's message loop so every WebKit signal and callback runs on the message thread.

    GLib is turned only when it has work: JUCE's loop watches the file descriptors that GLib's
    sources poll, and a timer waits for GLib's next own time-out; after each turn the set of
    descriptors and the time-out are asked for again.

    Hold it through a juce::SharedResourcePointer while any web view lives. GTK starts only when
    JUCE has a display; without one isAvailable() is false and no web view is made.
*/
class GtkSession : private juce::Timer
{
public:
    GtkSession();
    ~GtkSession() override;

    bool isAvailable() const noexcept { return available; }

private:
    void timerCallback() override;

    /** Dispatches what GLib has ready, then watches what it waits for next. */
    void pump();
    void watchNextWork();

    bool available = false;
    bool pumping = false;
    std::map<int, short> watchedDescriptors;
    std::vector<char> pollStorage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GtkSession)
    JUCE_DECLARE_NON_COPYABLE (GtkSession)
};
