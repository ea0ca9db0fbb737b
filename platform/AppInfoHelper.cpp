/*
 * Finds a running process's display name and icon on Linux, using /proc and freedesktop files. The
 * executable comes from the exe link in the process's folder under procRoot. The application
 * folders' .desktop files are then scanned for an entry whose Exec or TryExec starts that
 * executable, and its Name and Icon are used. Icons are looked up in each theme's hicolor sizes
 * and then the pixmap folders, and loaded as ARGB images. Locations passed to the constructor
 * redirect every lookup. A failure gives an empty result, or "Unknown" for names.
 */
#include "AppInfoHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    const char* const unknownName = "Unknown";

    // Within each theme folder the sizes are tried largest first, so the biggest installed PNG
    // wins.
    const char* const hicolorSizes[] = { "256x256", "128x128", "96x96", "64x64", "48x48", "32x32", "24x24", "22x22", "16x16" };

    /** Splits an Exec= line into words, honouring double quotes and backslash escapes. */
    juce::StringArray splitCommandLine (const juce::String& commandLine)
    {
        juce::StringArray words;
        juce::String word;
        bool quoted = false, inWord = false;

        for (auto p = commandLine.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '\\' && ! p.isEmpty())
            {
                word << juce::String::charToString (p.getAndAdvance());
                inWord = true;
            }
            else if (c == '"')
            {
                // The quote is not kept, but it marks a word, so an empty pair of quotes still
                // yields an empty word.
                quoted = ! quoted;
                inWord = true;
            }
            else if (! quoted && juce::CharacterFunctions::isWhitespace (c))
            {
                if (inWord)
                    words.add (word);

                word.clear();
                inWord = false;
            }
            else
            {
                word << juce::String::charToString (c);
                inWord = true;
            }
        }

        if (inWord)
            words.add (word);

        return words;
    }
}

AppInfoHelper::Locations AppInfoHelper::Locations::system()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The order sets priority: the user's own entries and icons come first, then flatpak exports,
    // then local installs, then the distribution's.
    const juce::File dataFolders[] = { home.getChildFile (".local/share"),
                                       juce::File ("/var/lib/flatpak/exports/share"),
                                       juce::File ("/usr/local/share"),
                                       juce::File ("/usr/share") };
    Locations result;
    result.procRoot = juce::File ("/proc");

    for (const auto& folder : dataFolders)
    {
        result.applicationFolders.add (folder.getChildFile ("applications"));
        result.iconThemeFolders.add (folder.getChildFile ("icons"));
    }

    result.pixmapFolders.add (juce::File ("/usr/share/pixmaps"));
    return result;
}

AppInfoHelper::AppInfoHelper (Locations locationsToUse) : locations (std::move (locationsToUse)) {}

juce::String AppInfoHelper::getApplicationDisplayName (int pid)
{
    // Builds a helper with the system locations on each call.
    return AppInfoHelper().getDisplayName (pid);
}

juce::File AppInfoHelper::getProcessFolder (int pid) const
{
    if (pid <= 0)
        return {};

    // Pid 1234 maps to procRoot/1234, which is used only if it exists as a directory.
    const auto folder = locations.procRoot.getChildFile (juce::String (pid));
    return folder.isDirectory() ? folder : juce::File();
}

juce::File AppInfoHelper::getExecutable (int pid) const
{
    const auto processFolder = getProcessFolder (pid);

    // No such process: the empty File's child would be a path at the file-system root.
    if (processFolder == juce::File())
        return {};

    const auto link = processFolder.getChildFile ("exe");

    if (! link.isSymbolicLink())
        return {};

    // The kernel marks an executable replaced on disk since the start.
    const auto target = link.getNativeLinkedTarget().upToLastOccurrenceOf (" (deleted)", false, false);
    return juce::File::isAbsolutePath (target) ? juce::File (target) : juce::File();
}

juce::String AppInfoHelper::getDisplayName (int pid) const
{
    const auto processFolder = getProcessFolder (pid);

    if (processFolder == juce::File())
        return unknownName;

    // Names are preferred in this order: the entry's Name, then the executable's file name, then
    // the comm name when the exe link can't be resolved, then Unknown.
    if (const auto executable = getExecutable (pid); executable != juce::File())
    {
        if (const auto entry = findDesktopEntry (executable); entry.has_value() && entry->name.isNotEmpty())
            return entry->name;

        return executable.getFileName();
    }

    const auto command = processFolder.getChildFile ("comm").loadFileAsString().trim();
    return command.isNotEmpty() ? command : juce::String (unknownName);
}

juce::Image AppInfoHelper::getIcon (int pid) const
{
    const auto executable = getExecutable (pid);

    if (executable == juce::File())
        return {};

    const auto entry = findDesktopEntry (executable);

    if (! entry.has_value() || entry->icon.isEmpty())
        return {};

    // A missing executable, entry, icon name or icon file each gives a null Image.
    return loadIcon (findIconFile (entry->icon));
}

std::optional<AppInfoHelper::DesktopEntry> AppInfoHelper::findDesktopEntry (const juce::File& executable) const
{
    for (const auto& folder : locations.applicationFolders)
    {
        if (! folder.isDirectory())
            continue;

        // Linked folders are followed (distributions link entries in), but a link back up the
        // tree must not send the search round for ever.
        auto files = folder.findChildFiles (juce::File::findFiles, true, "*.desktop", juce::File::FollowSymlinks::noCycles);
        // Sorting makes the pick stable. Within a folder, the alphabetically first matching file
        // wins, and earlier folders win over later ones.
        files.sort();

        for (const auto& file : files)
            if (auto entry = readDesktopEntry (file, executable))
                return entry;
    }

    return {};
}

std::optional<AppInfoHelper::DesktopEntry> AppInfoHelper::readDesktopEntry (const juce::File& file, const juce::File& executable)
{
    juce::StringArray lines;
    file.readLines (lines);

    DesktopEntry entry;
    bool inMainGroup = false, matches = false, isApplication = false;

    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();

        if (line.startsWithChar ('['))
        {
            // Only keys in the [Desktop Entry] group count; other groups are skipped. A later
            // [Desktop Entry] heading turns reading back on.
            inMainGroup = (line == "[Desktop Entry]");
            continue;
        }

        if (! inMainGroup || ! line.containsChar ('='))
            continue;

        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        // Keys must match exactly, so localised keys such as Name[de] are ignored.
        if (key == "Name")
            entry.name = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "Type")
            isApplication = (value == "Application");
        else if (key == "Exec" || key == "TryExec")
            matches = matches || isProgramOf (value, executable);
    }

    // Entries of any other type are rejected even when their command matches. Name and Icon may
    // still be empty, and the callers check for that.
    if (matches && isApplication)
        return entry;

    return {};
}

bool AppInfoHelper::isProgramOf (const juce::String& commandLine, const juce::File& executable)
{
    auto words = splitCommandLine (commandLine);

    // "env NAME=value program ..." starts the program with a changed environment.
    if (words.size() > 0 && words[0].fromLastOccurrenceOf ("/", false, false) == "env")
    {
        words.remove (0);

        while (words.size() > 0 && words[0].containsChar ('='))
            words.remove (0);
    }

    if (words.isEmpty() || words[0].isEmpty())
        return false;

    const auto& program = words[0];

    // A bare program name matches on file name alone, so app matches any executable named app in
    // any folder.
    if (! juce::File::isAbsolutePath (program))
        return program == executable.getFileName();

    const juce::File programFile (program);
    // An absolute path matches when it is the executable itself or when its link target is, as
    // when a launcher path links to the real binary.
    return programFile == executable || programFile.getLinkedTarget() == executable;
}

juce::File AppInfoHelper::findIconFile (const juce::String& iconName) const
{
    // Only a leading '/' makes an absolute icon path: a .desktop file's "~" is not the home folder.
    if (iconName.startsWithChar ('/'))
        return juce::File (iconName).existsAsFile() ? juce::File (iconName) : juce::File();

    // Theme names carry no folders. A leading '~' would make getChildFile() leave the theme
    // folder too (it reads "~name" as another user's home or a path relative to the working one).
    if (iconName.isEmpty() || iconName.containsChar ('/') || iconName.startsWithChar ('~'))
        return {};

    juce::Array<juce::File> candidates;

    for (const auto& themeFolder : locations.iconThemeFolders)
    {
        // Only the hicolor theme's apps folders are searched.
        const auto hicolor = themeFolder.getChildFile ("hicolor");

        for (const auto* size : hicolorSizes)
            candidates.add (hicolor.getChildFile (size).getChildFile ("apps").getChildFile (iconName + ".png"));

        candidates.add (hicolor.getChildFile ("scalable").getChildFile ("apps").getChildFile (iconName + ".svg"));
    }

    for (const auto& pixmaps : locations.pixmapFolders)
        for (const auto* extension : { ".png", ".svg", "" })
            candidates.add (pixmaps.getChildFile (iconName + extension));

    // The first existing candidate in build order wins: per theme folder the PNG sizes, then the
    // scalable SVG, and after all theme folders the pixmap folders.
    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;

    return {};
}

juce::Image AppInfoHelper::loadIcon (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    if (file.hasFileExtension ("svg"))
    {
        const auto drawable = juce::Drawable::createFromSVGFile (file);

        if (drawable == nullptr)
            return {};

        // An SVG has no pixel size, so it is drawn centred into a cleared svgIconSize square,
        // keeping its proportions.
        juce::Image image (juce::Image::ARGB, svgIconSize, svgIconSize, true);
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return image;
    }

    const auto image = juce::ImageFileFormat::loadFrom (file);
    // Bitmaps are converted to ARGB, the same format as the rendered SVGs. An unreadable file
    // gives a null Image.
    return image.isValid() ? image.convertedToFormat (juce::Image::ARGB) : juce::Image();
}
