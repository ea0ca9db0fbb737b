#pragma once

#include "AppInfoHelper.h"

/** A running application as the user interface shows it. The default record (pid 0, no name,
    invalid icon) stands for no application. Copies share the icon's pixels. */
struct DesktopAppInfo
{
    DesktopAppInfo() = default;

    /** Looks the process up in the machine's own locations. */
    explicit DesktopAppInfo (int processId);

    DesktopAppInfo (int processId, const AppInfoHelper& helper);

    int pid = 0;
    juce::String displayName;
    juce::Image icon;
};
