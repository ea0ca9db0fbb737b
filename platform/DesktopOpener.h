#pragma once

#include <juce_core/juce_core.h>

/*  Opens an address with the desktop's default handler (xdg-open), started from an argument
    list, so the address reaches the handler as one argument and is never read by a shell. */
class DesktopOpener
{
public:
    /** False when the address is empty or xdg-open could not be started. */
    static bool openUrl (const juce::URL&);
};
