/*
 * Tests SettingsManager: the defaults written on first start, the default bookmarks fetched at
 * construction, bookmarks added by hand, upgrading an older settings file, and choosing the next
 * free sample name. Each test gets a temporary home, a hand-moved clock and a local HTTP server
 * that serves fixed icon bytes and records the paths requested. Bookmark icons arrive
 * asynchronously, so tests pump the message loop until the bookmarks section reaches the expected
 * size or a time limit passes. A second SettingsManager, built after the first is destroyed, reads
 * what the first wrote; this is how persistence and the defaultBookmarksSetup flag are checked.
 */
#include "SettingsManager.h"
#include "LocalHttpServer.h"
#include "RawLinkPeer.h"
#include "StoreTestHelpers.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
    class SettingsManagerTest : public ::testing::Test
    {
    protected:
        // Looks the section up by the store's own bookmarksSection index rather than a number
        // written in the test.
        juce::ValueTree bookmarks (SettingsManager& s) { return s.dataTree.getChild (SettingsManager::bookmarksSection); }

        TempHome home;
        ManualClock clock;
        // Source of the icon downloads; it counts requests, and tests wait on that count.
        LocalHttpServer server;
    };
}

TEST_F (SettingsManagerTest, FirstStartWritesEveryDefault)
{
    // An empty default list means no downloads, yet the defaultBookmarksSetup flag is still
    // written as true below. Section 0 holds settings and section 2 is AppState.
    SettingsManager settings (clock.function(), {});

    const auto samples = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("KVAudio/Samples");
    // Building the store creates the default sample folder under the user's documents.
    EXPECT_TRUE (samples.isDirectory()) << "the default sample folder is created";
    EXPECT_EQ (settings.getProperty (0, "defaultSaveLocation").toString(), samples.getFullPathName());
    EXPECT_EQ (settings.getProperty (0, "emptyAudioDeviceFriendlyName").toString(), "");
    EXPECT_EQ (settings.getProperty (0, "emptyAudioDeviceUUID").toString(), "");
    EXPECT_TRUE ((bool) settings.getProperty (0, "stopPlaybackOnRecordStop"));
    EXPECT_TRUE ((bool) settings.getProperty (0, "distractWarning"));
    // Default window size is 1485 by 885.
    EXPECT_EQ ((int) settings.getProperty (0, "width"), 1485);
    EXPECT_EQ ((int) settings.getProperty (0, "height"), 885);
    EXPECT_EQ (settings.dataTree.getChild (2).getType().toString(), "AppState");
    EXPECT_EQ ((int) settings.getProperty (2, "lastVersionCheckTime"), 0);
    EXPECT_FALSE ((bool) settings.getProperty (2, "needsUpdate"));
    EXPECT_FALSE ((bool) settings.getProperty (2, "disclaimerAccepted"));
    EXPECT_TRUE ((bool) settings.getProperty (1, "defaultBookmarksSetup"));

    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KVAudio/Quorvantel/Settings.settings");
    // The settings file is on disk straight after construction, not only after a later save.
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (SettingsManagerTest, FirstRunBookmarksInOrder)
{
    // Only two paths are served; the video site's icon path never needs to be, because it is never
    // fetched.
    server.serve ("/music.ico", juce::MemoryBlock ("ICO-bytes", 9), "image/x-icon");
    server.serve ("/live.png", juce::MemoryBlock ("PNG-bytes", 9), "image/png");

    {
        // The video site's icon is built in, so its bookmark comes first without a request.
        SettingsManager settings (clock.function(),
                                  { { "https://www.youtube.com", server.getUrl ("/favicon.ico?host=youtube.com") },
                                    { "https://music.example", server.getUrl ("/music.ico") },
                                    { "https://live.example", server.getUrl ("/live.png") } });

        // Pumps messages for up to 5000 ms until all three bookmarks are in; a timeout fails the
        // test here.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return bookmarks (settings).getNumChildren() == 3; }, 5000));
        auto list = bookmarks (settings);
        EXPECT_EQ (list.getChild (0)["url"].toString(), "https://www.youtube.com");

        // The two downloaded icons may finish in either order, so their URLs are sorted
        // case-sensitively before comparing.
        juce::StringArray later { list.getChild (1)["url"].toString(), list.getChild (2)["url"].toString() };
        later.sort (false);
        EXPECT_EQ (later, (juce::StringArray { "https://live.example", "https://music.example" }));

        for (const auto& bookmark : list)
        {
            const auto uuid = bookmark["uuid"].toString();
            // Each uuid is 32 lowercase hex characters and is also the child's type, so two
            // bookmarks for one URL still get distinct types.
            EXPECT_EQ (uuid.length(), 32);
            EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));
            EXPECT_EQ (bookmark.getType().toString(), uuid);
            // Every icon, whether built in or downloaded, ends up as a file on disk.
            EXPECT_TRUE (juce::File (bookmark["iconFile"].toString()).existsAsFile());
        }

        // No requested path names favicon.ico, so the built-in icon was used.
        EXPECT_FALSE (server.getRequestedPaths().joinIntoString (" ").contains ("favicon.ico"));
    }

    // The bookmarks arrived inside the save window; destroying the store still wrote them.
    SettingsManager again (clock.function(), {});
    EXPECT_EQ (bookmarks (again).getNumChildren(), 3);
    EXPECT_TRUE ((bool) again.getProperty (1, "defaultBookmarksSetup"));
}

TEST_F (SettingsManagerTest, SitesWhoseIconFailsGetNoBookmarkNowOrLater)
{
    // A port that nothing in this test listens on, so the third icon's request cannot succeed.
    const auto refusedPort = RawLinkPeer::findFreePort();

    {
        SettingsManager settings (clock.function(),
                                  { { "https://www.youtube.com", "https://www.youtube.com/favicon.ico" },
                                    { "https://missing.example", server.getUrl ("/missing.ico") },
                                    { "https://refused.example", "http://127.0.0.1:" + juce::String (refusedPort) + "/x.png" } });

        // Only the missing.ico request reaches the local server. The extra 500 ms lets any late
        // result show before the count is checked.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests() == 1; }, 5000));
        pumpMessagesFor (500);
        // Both failed sites are left out; only the built-in bookmark remains.
        ASSERT_EQ (bookmarks (settings).getNumChildren(), 1);
        EXPECT_EQ (bookmarks (settings).getChild (0)["url"].toString(), "https://www.youtube.com");
    }

    // A default list is passed again, but the stored flag stops it being requested: the count
    // stays at one.
    SettingsManager again (clock.function(), { { "https://missing.example", server.getUrl ("/missing.ico") } });
    pumpMessagesFor (300);
    EXPECT_EQ (bookmarks (again).getNumChildren(), 1) << "the flag is set: defaults are not requested again";
}

TEST_F (SettingsManagerTest, BookmarkArrivingAfterTheStoreIsGoneIsDropped)
{
    server.serve ("/late.ico", juce::MemoryBlock ("ICO", 3));
    // The store is destroyed straight after being built, before its icon download can finish.
    auto settings = std::make_unique<SettingsManager> (clock.function(),
                                                       std::vector<SettingsManager::DefaultBookmark> { { "https://late.example", server.getUrl ("/late.ico") } });
    // SharedResourcePointer keeps one shared AssetManager alive while any pointer to it exists, so
    // the instance the store used outlives the store.
    juce::SharedResourcePointer<AssetManager> keepCacheAlive;
    settings.reset();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests() == 1; }, 5000));
    pumpMessagesFor (500);  // the posted call finds no store: nothing happens
}

TEST_F (SettingsManagerTest, AddingTheSamePageTwiceGivesTwoBookmarks)
{
    SettingsManager settings (clock.function(), {});
    const auto icon = home.getFolder().getChildFile ("icon.png");
    // The same URL and icon are added twice; the store does not merge them.
    settings.addBookmark ("https://page.example", icon);
    settings.addBookmark ("https://page.example", icon);

    auto list = bookmarks (settings);
    ASSERT_EQ (list.getNumChildren(), 2);
    EXPECT_NE (list.getChild (0)["uuid"], list.getChild (1)["uuid"]);
    EXPECT_EQ (list.getChild (1)["iconFile"].toString(), icon.getFullPathName());

    // Moving a child reorders the list and carries the child's properties with it.
    list.moveChild (1, 0, nullptr);
    EXPECT_EQ (list.getChild (0)["url"].toString(), "https://page.example") << "a moved bookmark keeps its record";
}

TEST_F (SettingsManagerTest, OlderFileGainsNewKeysAndKeepsItsValues)
{
    // An older file holds only some keys and has no AppState section.
    juce::ValueTree old ("Data");
    juce::ValueTree oldSettings ("Settings");
    oldSettings.setProperty ("width", 1000, nullptr);
    oldSettings.setProperty ("stopPlaybackOnRecordStop", false, nullptr);
    old.appendChild (oldSettings, nullptr);
    juce::ValueTree oldBookmarks ("Bookmarks");
    oldBookmarks.setProperty ("defaultBookmarksSetup", true, nullptr);
    old.appendChild (oldBookmarks, nullptr);
    // Written where the store looks for its file, in the same compressed form the stores use.
    writeStoreFile (DataTreeManager::getBaseApplicationSaveLocation().getChildFile ("Settings.settings"), old);

    SettingsManager settings (clock.function(), {});
    // A missing key gets its default, while a stored key keeps its value: width stays 1000 rather
    // than 1485.
    EXPECT_TRUE ((bool) settings.getProperty (0, "distractWarning"));
    EXPECT_EQ ((int) settings.getProperty (0, "width"), 1000);
    EXPECT_FALSE ((bool) settings.getProperty (0, "stopPlaybackOnRecordStop"));
    // The absent AppState section is added at index 2 with its defaults.
    EXPECT_FALSE ((bool) settings.getProperty (2, "disclaimerAccepted"));
}

TEST_F (SettingsManagerTest, NextSampleNameTable)
{
    SettingsManager settings (clock.function(), {});
    const auto folder = home.getFolder().getChildFile ("samples");

    struct Row
    {
        juce::StringArray files;  // created in the folder before asking
        const char* expected;     // the name, or nullptr for the empty file
    };

    // The name is "New Sample N.wav": N is one more than the number of .wav files directly in the
    // folder, and it moves up while that name is taken. For example, a.wav and b.wav count two and
    // give 3; c.txt and sub/d.wav are not counted, while .hidden.wav is.
    const Row rows[] = {
        { {}, "New Sample 1.wav" },
        { { "a.wav", "b.wav", "c.txt", "sub/d.wav" }, "New Sample 3.wav" },
        { { ".hidden.wav" }, "New Sample 2.wav" },
        { { "New Sample 2.wav" }, "New Sample 3.wav" },                        // the count's name is taken
        { { "New Sample 2.wav", "New Sample 3.wav", "x.WAV" }, "New Sample 4.wav" },
    };

    for (const auto& row : rows)
    {
        // The folder is recreated for each row, so no row sees another row's files.
        folder.deleteRecursively();
        folder.createDirectory();

        for (const auto& name : row.files)
            folder.getChildFile (name).create();

        // The folder is read from defaultSaveLocation on each call, so changing the property is
        // enough.
        settings.setProperty (0, "defaultSaveLocation", folder.getFullPathName());
        EXPECT_EQ (settings.getLatestDefaultFileFromSampleLocation(), folder.getChildFile (row.expected))
            << row.files.joinIntoString (", ");
    }

    // The root, an empty string and a relative path each give an empty juce::File rather than a
    // name.
    for (const auto* unusable : { "/", "", "relative/path" })
    {
        settings.setProperty (0, "defaultSaveLocation", unusable);
        EXPECT_EQ (settings.getLatestDefaultFileFromSampleLocation(), juce::File()) << unusable;
    }

    // A folder that does not exist also gives an empty File.
    settings.setProperty (0, "defaultSaveLocation", folder.getChildFile ("gone").getFullPathName());
    EXPECT_EQ (settings.getLatestDefaultFileFromSampleLocation(), juce::File());
}
