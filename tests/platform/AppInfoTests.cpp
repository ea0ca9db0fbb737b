/*
 * Builds a fake /proc tree, applications folder, hicolor icon theme and pixmap folder under a
 * temporary path, points AppInfoHelper::Locations at it, and checks the display name and icon that
 * DesktopAppInfo derives for each process ID. The fixture's constructor creates every process and
 * entry the table test needs. Later tests add their own entries or links before they build an
 * AppInfoHelper from the same locations. The last test runs against the real system, passing no
 * helper.
 */
#include "DesktopAppInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    /** A fake /proc, applications folder and icon theme in a temporary folder. */
    class AppInfoTest : public ::testing::Test
    {
    protected:
        // The exe links made here point at paths that need not exist, so names must come from the
        // link text and the comm file rather than from the executables themselves.
        AppInfoTest()
        {
            locations.procRoot = root.getChildFile ("proc");
            locations.applicationFolders = { root.getChildFile ("applications") };
            locations.iconThemeFolders = { root.getChildFile ("icons") };
            locations.pixmapFolders = { root.getChildFile ("pixmaps") };

            addProcess (101, "/opt/fake/bin/fakeplayer", "fakeplayer");
            // The comm text differs from the executable's file name, and row 102 expects the file
            // name, so the exe link wins over comm.
            addProcess (102, "/usr/bin/plainprogram", "plainprogr");
            // No exe link at all, so only comm can name this process.
            addProcess (103, {}, "kworker/0:1");
            // The link target ends in the " (deleted)" suffix that Linux shows for an executable
            // replaced on disk, yet the entry must still match "toolname".
            addProcess (104, "/usr/lib/tool/toolname (deleted)", "toolname");
            addProcess (105, "/opt/vector/bin/vectorapp", "vectorapp");
            addProcess (106, "/opt/trying/bin/tryer", "tryer");
            addProcess (107, "/usr/bin/linkonly", "linkonly");
            root.getChildFile ("proc/108").createDirectory();

            // The action section's Exec also names fakeplayer, but the expected name is the main
            // entry's "Fake Player", not "New Window".
            addEntry ("fake.desktop", "[Desktop Entry]\nType=Application\nName=Fake Player\nExec=/opt/fake/bin/fakeplayer %U\nIcon=fakeplayer\n"
                                      "[Desktop Action New]\nName=New Window\nExec=/opt/fake/bin/fakeplayer --new\n");
            addEntry ("tool.desktop", "[Desktop Entry]\nType=Application\nName=The Tool\nExec=env LANG=C TOOL=1 toolname --x\n");
            addEntry ("sub/vector.desktop", "[Desktop Entry]\nName=Vector App\nType=Application\nExec=\"/opt/vector/bin/vectorapp\"\nIcon=vectorapp\n");
            // TryExec names the program while Exec runs something else, so the match has to come
            // from TryExec. The icon is an absolute path to a 20-pixel PNG.
            addEntry ("try.desktop", "[Desktop Entry]\nType=Application\nName=Tryer\nTryExec=tryer\nExec=launcher-script\nIcon=" + root.getChildFile ("abs.png").getFullPathName() + "\n");
            addEntry ("link.desktop", "[Desktop Entry]\nType=Link\nName=Not An App\nExec=linkonly\n");

            // Two sizes of the same icon, of which the table expects the 48-pixel one.
            writePng (root.getChildFile ("icons/hicolor/48x48/apps/fakeplayer.png"), 48);
            writePng (root.getChildFile ("icons/hicolor/16x16/apps/fakeplayer.png"), 16);
            writePng (root.getChildFile ("abs.png"), 20);
            // A solid red square, so the red channel of a drawn pixel shows that the SVG was
            // rendered.
            writeText (root.getChildFile ("icons/hicolor/scalable/apps/vectorapp.svg"),
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>");
        }

        ~AppInfoTest() override { root.deleteRecursively(); }

        // Writes comm with a trailing newline as /proc does, and makes exe a symbolic link only
        // when an executable is given. An ASSERT failure here ends this helper, not the calling
        // test.
        void addProcess (int pid, const juce::String& executable, const juce::String& comm)
        {
            const auto folder = root.getChildFile ("proc/" + juce::String (pid));
            folder.createDirectory();
            writeText (folder.getChildFile ("comm"), comm + "\n");

            if (executable.isNotEmpty())
            {
                ASSERT_EQ (symlink (executable.toRawUTF8(), folder.getChildFile ("exe").getFullPathName().toRawUTF8()), 0);
            }
        }

        void addEntry (const juce::String& name, const juce::String& text)
        {
            writeText (root.getChildFile ("applications/" + name), text);
        }

        static void writeText (const juce::File& file, const juce::String& text)
        {
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (text));
        }

        // A blue ARGB square of size by size pixels. Unlike writeText it asserts nothing, so a
        // failed write shows up only as a missing icon.
        static void writePng (const juce::File& file, int size)
        {
            file.getParentDirectory().createDirectory();
            juce::Image image (juce::Image::ARGB, size, size, true);
            image.clear (image.getBounds(), juce::Colours::blue);
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        // createTempFile only picks an unused name, and the folders appear once the constructor's
        // writes create their parents.
        juce::File root = juce::File::createTempFile ("appinfo");
        AppInfoHelper::Locations locations;
    };
}

TEST_F (AppInfoTest, NamesAndIconsTable)
{
    const AppInfoHelper helper (locations);

    struct Row
    {
        int pid;
        const char* name;
        int iconSize;
    };  // iconSize 0: no icon
    const Row rows[] = {
        { 101, "Fake Player", 48 },   // entry by Exec path; the largest hicolor size
        { 102, "plainprogram", 0 },   // no entry: the executable's file name
        { 103, "kworker/0:1", 0 },    // no executable: the command name
        { 104, "The Tool", 0 },       // "env VAR=x program" and an executable replaced on disk
        { 105, "Vector App", AppInfoHelper::svgIconSize },  // quoted Exec, entry in a subfolder, SVG icon
        { 106, "Tryer", 20 },         // TryExec by name; icon by absolute path
        { 107, "linkonly", 0 },       // a Link entry is not an application
        { 108, "Unknown", 0 },        // a process folder with nothing readable in it
        { 109, "Unknown", 0 },        // no such process
        { 0, "Unknown", 0 },
        { -5, "Unknown", 0 },
    };

    for (const auto& row : rows)
    {
        const DesktopAppInfo info (row.pid, helper);
        EXPECT_EQ (info.pid, row.pid);
        EXPECT_EQ (info.displayName, row.name) << row.pid;
        EXPECT_EQ (info.icon.isValid(), row.iconSize > 0) << row.pid;

        if (row.iconSize > 0)
        {
            EXPECT_EQ (info.icon.getWidth(), row.iconSize) << row.pid;
            EXPECT_EQ (info.icon.getFormat(), juce::Image::ARGB) << row.pid;
        }
    }

    const DesktopAppInfo vector (105, helper);
    // A red value of 255 at (64, 64) shows the rectangle was drawn into the icon, rather than the
    // icon being an empty image of the right width.
    EXPECT_EQ (vector.icon.getPixelAt (64, 64).getRed(), 255) << "the SVG is drawn, not just sized";
}

TEST_F (AppInfoTest, IconNamesStayInsideTheIconFolders)
{
    // "~name" read as a path would be another user's home or a file in the working folder.
    const juce::File outside (root.getFullPathName() + "/~escaped.png");
    writePng (outside, 12);
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    // With the working folder at root, a lookup that read "~escaped.png" as a relative path would
    // find the 12-pixel file written above.
    ASSERT_TRUE (root.setAsCurrentWorkingDirectory());

    addProcess (110, "/opt/tilde/bin/tilde", "tilde");
    addEntry ("tilde.desktop", "[Desktop Entry]\nType=Application\nName=Tilde\nExec=/opt/tilde/bin/tilde\nIcon=~escaped.png\n");

    const DesktopAppInfo info (110, AppInfoHelper (locations));
    // Restored right after the lookup, before the fixture deletes root.
    previousFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (info.displayName, "Tilde");
    EXPECT_FALSE (info.icon.isValid());
}

TEST_F (AppInfoTest, LinksBackUpTheApplicationsFolderEndTheSearch)
{
    // Two links to their own folder: followed blindly, the search would never end.
    const auto applications = root.getChildFile ("applications");

    for (const auto* name : { "loopA", "loopB" })
        ASSERT_EQ (symlink (".", applications.getChildFile (name).getFullPathName().toRawUTF8()), 0);

    const DesktopAppInfo info (101, AppInfoHelper (locations));
    EXPECT_EQ (info.displayName, "Fake Player");
    EXPECT_EQ (info.icon.getWidth(), 48);
}

TEST_F (AppInfoTest, CopiesShareTheIconPixels)
{
    const DesktopAppInfo original (101, AppInfoHelper (locations));
    const auto copy = original;
    // Copies of a juce::Image share one reference-counted pixel buffer, so equal pixel-data
    // pointers show the icon was not duplicated.
    EXPECT_EQ (copy.icon.getPixelData(), original.icon.getPixelData());
    EXPECT_EQ (copy.displayName, original.displayName);

    // A default-constructed DesktopAppInfo is empty, not "Unknown". That name comes only from a
    // lookup, as pid 0 shows in the next test.
    const DesktopAppInfo none;
    EXPECT_EQ (none.pid, 0);
    EXPECT_TRUE (none.displayName.isEmpty());
    EXPECT_FALSE (none.icon.isValid());
}

TEST (AppInfoLive, OwnProcess)
{
    const DesktopAppInfo own ((int) getpid());
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Expects no desktop entry on this machine to match the test binary, so that its file name is
    // the answer.
    EXPECT_EQ (own.displayName, executable.getFileName());
    EXPECT_EQ (AppInfoHelper::getApplicationDisplayName (0), "Unknown");
}
