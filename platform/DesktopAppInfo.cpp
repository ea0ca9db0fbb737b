/*
 * Fills a record once, at construction, from an AppInfoHelper's name and icon lookups for the
 * process.
 */
#include "DesktopAppInfo.h"

DesktopAppInfo::DesktopAppInfo (int processId) : DesktopAppInfo (processId, AppInfoHelper()) {}

DesktopAppInfo::DesktopAppInfo (int processId, const AppInfoHelper& helper)
    : pid (processId),
      displayName (helper.getDisplayName (processId)),
      icon (helper.getIcon (processId))
{
}
