#pragma once

#include <juce_core/juce_core.h>

/** Whether the program can reach the X display its windows need.

    JUCE's windows need an X display: without one JUCE's desktop has no primary display and its
    standalone window cannot be built. Asked once at start-up, before anything else is made, so
    that a program started where there is no display says why and ends. */
class X11DisplayCheck
{
public:
    /** Empty when the display can be reached; otherwise one line for the user that says what
        is missing, naming the program. */
    static juce::String findProblem (const juce::String& programName);
};
