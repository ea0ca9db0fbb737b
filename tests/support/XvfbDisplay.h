#pragma once

#include "SpawnedProcess.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

/*  A private X server (Xvfb) for one test, on the first free display number, with screenshots
    and the few window operations a test needs without a window manager.

        XvfbDisplay display;                                  // ready when constructed
        SpawnedProcess app ({ path }, { { "DISPLAY", display.getName() } });
        auto window = display.waitForWindow ("Quorvantel", 10000);
        auto shot = display.capture (window->bounds);         // pixels as the server shows them
        XvfbDisplay::savePng (shot, file);                    // keep it as a test artefact
        display.requestClose (*window);                       // as a window manager's close does

    The constructor also points this process's DISPLAY at the server (the previous value comes
    back when the object goes), so windows made in-process appear there too; make the display
    before JUCE opens its first window. Parallel tests each get their own display: a number taken
    by another server is skipped.
*/
class XvfbDisplay
{
public:
    struct Window
    {
        unsigned long id = 0;
        juce::String title;
        juce::Rectangle<int> bounds;    // in screen coordinates, without any frame
    };

    /** Starts the server with one screen of the given size, 24-bit colour; see isRunning(). */
    explicit XvfbDisplay (int width = 1920, int height = 1080);

    /** Stops the server and restores DISPLAY. */
    ~XvfbDisplay();

    bool isRunning() const noexcept { return connection != nullptr; }

    /** The display name, e.g. ":17". */
    const juce::String& getName() const noexcept { return name; }

    juce::Rectangle<int> getScreenBounds() const noexcept { return { width, height }; }

    /** Waits until a top-level window whose title contains the text is mapped; nothing after
        timeoutMs. */
    std::optional<Window> waitForWindow (const juce::String& titlePart, int timeoutMs) const;

    /** The window's current bounds (after moves), or nothing when it is gone. */
    std::optional<juce::Rectangle<int>> getWindowBounds (const Window&) const;

    /** What the server shows in this area of the screen (the whole screen by default). */
    juce::Image capture (juce::Rectangle<int> area = {}) const;

    /** Moves a top-level window, as a user dragging it would. */
    bool moveWindow (const Window&, juce::Point<int> topLeft) const;

    /** Asks the window to close (WM_DELETE_WINDOW), as a window manager's close button does. */
    bool requestClose (const Window&) const;

    /** Makes the screen look like a desktop's monitor to the programs on it: a video mode with a
        refresh rate (a bare server's mode has none) and the work area that a window manager
        publishes. JUCE then finds the display through RandR and paces a window's repaints at
        that rate instead of its 100 Hz fallback. */
    bool showAsMonitor (int refreshRateHz = 60) const;

    static bool savePng (const juce::Image&, const juce::File&);

private:
    void* display() const noexcept { return connection; }

    int width, height;
    juce::String name;
    std::unique_ptr<SpawnedProcess> server;
    void* connection = nullptr;
    std::optional<juce::String> previousDisplay;

    JUCE_DECLARE_NON_COPYABLE (XvfbDisplay)
};
