#include "X11DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

juce::String X11DisplayCheck::findProblem (const juce::String& programName)
{
    const juce::String displayName (std::getenv ("DISPLAY"));

    // JUCE would try ":0.0" in its place, a display nobody named.
    if (displayName.isEmpty())
    {
        const auto onWayland = juce::String (std::getenv ("WAYLAND_DISPLAY")).isNotEmpty();
        return programName + " needs an X11 display, and DISPLAY is not set"
             + (onWayland ? "; on Wayland it runs through XWayland" : "");
    }

    // A connection of its own, closed at once: JUCE's desktop, once made, would already have
    // started asking the desktop's settings for its scale.
    auto* display = XOpenDisplay (displayName.toRawUTF8());

    if (display == nullptr)
        return programName + " cannot open the X display '" + displayName + "'";

    XCloseDisplay (display);
    return {};
}
