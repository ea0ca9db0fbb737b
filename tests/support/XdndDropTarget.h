#pragma once

#include "SpawnedProcess.h"
#include "XvfbDisplay.h"

#include <memory>
#include <vector>

/*  A real drop target on a test's X display: a small GTK window (tests/support/xdnd_drop_target.py,
    run by Debian's python3 with python3-gi) that accepts files dropped over XDND, as a file manager
    or a DAW does, and records the URIs of every drop.

        XdndDropTarget target (display, { 800, 50, 300, 200 });      // ready when constructed
        target.dragFrom (viewCentreOnScreen);                         // a real pointer drag (XTest)
        ASSERT_TRUE (target.waitForDrops (1, 20000));
        auto file = juce::URL (target.getDrops()[0][0]).getLocalFile();

    A drag source in this process answers the drop through its message loop, so every wait here
    runs the JUCE message loop.
*/
class XdndDropTarget
{
public:
    /** Opens the window at the given screen area and waits until it is mapped; see isReady(). */
    XdndDropTarget (const XvfbDisplay& display, juce::Rectangle<int> area);
    ~XdndDropTarget();

    bool isReady() const noexcept { return ready; }

    /** Where the window is on the screen. */
    juce::Rectangle<int> getBounds() const noexcept { return bounds; }

    /** Presses the left button at start, moves the pointer in small steps onto this window's
        centre and keeps it moving there, with the message loop running, until this window has
        answered two drag positions or acceptTimeoutMs has passed; then releases it. Returns
        whether the window answered: a source sends its next position only after the answer to
        the last, so it has heard that the window takes the files, and a release now drops them
        (one before the answer would cancel the drag). */
    bool dragFrom (juce::Point<int> start, int acceptTimeoutMs = 20000);

    /** The URIs of each drop received so far, in order. */
    std::vector<juce::StringArray> getDrops() const;

    /** Runs the message loop until at least this many drops have arrived; false after timeoutMs. */
    bool waitForDrops (size_t count, int timeoutMs) const;

private:
    juce::StringArray readRecord() const;
    int countPositionsAnswered() const;
    void movePointer (juce::Point<int> to, int pauseMs);

    juce::TemporaryFile record, log;
    std::unique_ptr<SpawnedProcess> process;
    void* input = nullptr;
    juce::Rectangle<int> bounds;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (XdndDropTarget)
};
