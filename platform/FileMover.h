#pragma once

#include <juce_core/juce_core.h>

/*  Moves a file to a new name in one step that never replaces a file already there.

    Where the file system cannot rename without replacing, a hard link under the new name (which
    fails the same way on an existing name) followed by removing the old name does the same.
*/
class FileMover
{
public:
    FileMover() = delete;

    /** Moves source to target unless target exists. Returns 0 when moved, else the error number
        (EEXIST when something is at the target already); source then stays where it was. */
    static int moveWithoutReplacing (const juce::File& source, const juce::File& target);
};
