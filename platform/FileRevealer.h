#pragma once

#include <juce_core/juce_core.h>

/*  Shows a file in the desktop's file manager, selected.

    The file manager is asked over the session bus (org.freedesktop.FileManager1.ShowItems with
    the file's URI). Where no file manager answers, the containing folder is opened with xdg-open,
    started from an argument list, never through a shell. The work runs on a thread of its own,
    so a file manager that is slow to start never holds up the caller.
*/
class FileRevealer
{
public:
    FileRevealer() = delete;

    /** Starts showing the file and returns at once. */
    static void reveal (const juce::File& file);

    /** The same, on the calling thread: true when a file manager took the request or the
        folder was handed to xdg-open. */
    static bool revealNow (const juce::File& file);

private:
    static bool showInFileManager (const juce::File& file);
    static bool openContainingFolder (const juce::File& file);
};
