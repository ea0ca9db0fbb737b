#pragma once

#include <SettingsManager.h>

/*  Marks the settings store of the current HOME as past its first run, so that no default
    bookmark (whose favicon may come from the network at any time) lands in the middle of a
    test. Make it after the test's TempHome and before the shared store. */
struct SettingsFirstRunDone
{
    SettingsFirstRunDone()
    {
        SettingsManager store ({}, {});
    }
};
