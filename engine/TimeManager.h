#pragma once

#include <juce_core/juce_core.h>

/** Formatting of durations for display. */
class TimeManager
{
public:
    TimeManager() = delete;

    /** Days, hours, minutes and seconds, each followed by one space, e.g. "1h 2m 5s ".
        Zero hours and minutes are left out; the seconds are always there. */
    static juce::String secondsToDHMSAbbreviated (long long seconds);
};
