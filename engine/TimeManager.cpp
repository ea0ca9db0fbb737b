/*
 * Writes a count of seconds as days, hours, minutes and seconds, leaving out zero days, hours and
 * minutes.
 */
#include "TimeManager.h"

juce::String TimeManager::secondsToDHMSAbbreviated (long long seconds)
{
    constexpr long long secondsPerDay = 86400, secondsPerHour = 3600, secondsPerMinute = 60;

    juce::String text;

    if (seconds >= secondsPerDay)
        text << juce::String (seconds / secondsPerDay) << "d ";

    // For 3725 this gives no days, then "1h " and "2m ", leaving "5s ".
    auto rest = seconds % secondsPerDay;

    if (rest >= secondsPerHour)
        text << juce::String (rest / secondsPerHour) << "h ";

    rest %= secondsPerHour;

    if (rest >= secondsPerMinute)
        text << juce::String (rest / secondsPerMinute) << "m ";

    text << juce::String (rest % secondsPerMinute) << "s ";
    return text;
}
