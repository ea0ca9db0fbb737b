#pragma once

#include <juce_core/juce_core.h>

/*  Tells this program's own processes from others: this process, and the processes it started
    itself (the capture daemon, the web views' processes), read from the parent ids in /proc.
*/
class ProcessFamily
{
public:
    /** True for this process and its direct children. */
    static bool isOwnProcess (int pid);

    /** The parent's id from /proc/<pid>/stat; 0 when the process does not exist. */
    static int getParentId (int pid);
};
