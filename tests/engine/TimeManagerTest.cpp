/*
 * Checks TimeManager::secondsToDHMSAbbreviated against a table of second counts and expected
 * strings, with one test instance per row.
 */
#include "TimeManager.h"

#include <gtest/gtest.h>

namespace
{
    struct DurationCase
    {
        long long seconds;
        const char* text;
    };

    class DurationFormatting : public ::testing::TestWithParam<DurationCase>
    {};
}

TEST_P (DurationFormatting, MatchesTheTable)
{
    EXPECT_EQ (TimeManager::secondsToDHMSAbbreviated (GetParam().seconds), juce::String (GetParam().text));
}

// The rows pin down these rules: every part ends in a space, zero days, hours and minutes are
// dropped while seconds always appear (3605 gives "1h 5s "), days keep counting past a year
// (400d), and a negative count keeps its sign on the seconds.
INSTANTIATE_TEST_SUITE_P (Durations, DurationFormatting,
                          ::testing::Values (DurationCase { 0, "0s " },
                                             DurationCase { 59, "59s " },
                                             DurationCase { 60, "1m 0s " },
                                             DurationCase { 3725, "1h 2m 5s " },
                                             DurationCase { 3605, "1h 5s " },
                                             DurationCase { 86400, "1d 0s " },
                                             DurationCase { 90061, "1d 1h 1m 1s " },
                                             DurationCase { 86400LL * 400 + 59, "400d 59s " },
                                             DurationCase { -5, "-5s " }));
