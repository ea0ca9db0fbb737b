#pragma once

#include <juce_core/juce_core.h>

/** Opens addresses in the desktop's default browser through xdg-open. */
class DesktopOpener
{
public:
    /** Starts xdg-open with the address as its one argument, from an argument list (never
        through a shell, so no character of the address means anything but itself), and returns
        at once. False when the address is empty or begins with '-' (xdg-open would read it as an
        option), or when no xdg-open could be started; what the browser then does is not known
        here. */
    static bool openUrl (const juce::URL&);
};
