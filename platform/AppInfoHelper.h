#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Finds a running process's application name and icon from the desktop's own records.

    The name comes from the .desktop entry (Name=) whose Exec= or TryExec= program is the
    process's executable; else the executable's file name; else /proc/<pid>/comm; else
    "Unknown" (no such process, or pid 0). The icon is that entry's Icon=, looked up in the hicolor
    icon theme and the pixmaps folders (PNG or SVG), drawn into an ARGB image; an invalid image
    when there is none.

    The /proc root and the folders searched are given by Locations, so tests use their own.
*/
class AppInfoHelper
{
public:
    struct Locations
    {
        juce::File procRoot;
        juce::Array<juce::File> applicationFolders;  // folders of .desktop entries, searched in order
        juce::Array<juce::File> iconThemeFolders;    // folders that hold the "hicolor" theme
        juce::Array<juce::File> pixmapFolders;

        /** The machine's own: /proc, and the user's, local and system data folders. */
        static Locations system();
    };

    explicit AppInfoHelper (Locations locationsToUse = Locations::system());

    juce::String getDisplayName (int pid) const;
    juce::Image getIcon (int pid) const;

    /** The display name looked up in the machine's own locations. */
    static juce::String getApplicationDisplayName (int pid);

    /** Edge of the image an SVG icon is drawn into. */
    static constexpr int svgIconSize = 128;

private:
    struct DesktopEntry
    {
        juce::String name, icon;
    };

    juce::File getProcessFolder (int pid) const;
    juce::File getExecutable (int pid) const;
    std::optional<DesktopEntry> findDesktopEntry (const juce::File& executable) const;
    juce::File findIconFile (const juce::String& iconName) const;

    static std::optional<DesktopEntry> readDesktopEntry (const juce::File& file, const juce::File& executable);
    static bool isProgramOf (const juce::String& commandLine, const juce::File& executable);
    static juce::Image loadIcon (const juce::File& file);

    Locations locations;
};
