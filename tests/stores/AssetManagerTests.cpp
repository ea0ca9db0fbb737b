/*
 * Tests AssetManager, which keeps icon files in a cache folder, names each file from a hash of its
 * address and fetches missing ones over HTTP. The fixture gives every test a fresh TempHome,
 * ManualClock and LocalHttpServer. The server can serve chosen bytes, cut a body short or stay
 * silent, and it counts requests. downloadFavicon answers through a callback: at once on the
 * caller's thread when a non-empty cached file exists, otherwise later, with an empty juce::File
 * on failure. Construction writes the built-in icons and an asset list, and destroying the manager
 * mid-download leaves the callback uncalled.
 */
#include "AssetManager.h"
#include "LocalHttpServer.h"
#include "RawLinkPeer.h"
#include "StoreTestHelpers.h"
#include "TempHome.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <future>

namespace
{
    // Passed to the AssetManager constructor so that failing downloads end within about a second,
    // well inside fetch's default eight-second wait.
    constexpr int shortTimeoutMs = 1000;

    class AssetManagerTest : public ::testing::Test
    {
    protected:
        /** Requests an icon and waits for the one callback; nothing when none came. */
        std::optional<juce::File> fetch (AssetManager& assets, const juce::String& address, int timeoutMs = 8000)
        {
            // The promise is shared with the callback, so a callback that arrives after fetch has
            // given up still has a live promise to fill.
            auto result = std::make_shared<std::promise<juce::File>>();
            auto future = result->get_future();
            assets.downloadFavicon (juce::URL (address), [result] (juce::File f) { result->set_value (f); });

            // Running out of time returns an empty optional, which the tests tell apart from an
            // empty juce::File, the manager's reported failure.
            if (future.wait_for (std::chrono::milliseconds (timeoutMs)) != std::future_status::ready)
                return {};

            return future.get();
        }

        juce::StringArray assetFiles() const
        {
            juce::StringArray names;

            for (const auto& f : AssetManager::getAssetsLocation().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                names.add (f.getFileName());

            // Sorted so that two listings taken at different times compare equal whenever they
            // hold the same names.
            names.sort (false);
            return names;
        }

        TempHome home;
        ManualClock clock;
        LocalHttpServer server;
    };
}

TEST_F (AssetManagerTest, CacheFileNames)
{
    const auto folder = AssetManager::getAssetsLocation();
    const auto videoName = juce::String (juce::String (AssetManager::defaultVideoSiteFaviconAddress).hashCode64()) + ".png";
    const auto hashOf = [] (const char* text) { return juce::String (juce::String (text).hashCode64()); };

    struct Row
    {
        const char* address;
        juce::String expected;
    };
    // The name is the hash of the address without its query and fragment, plus the path's
    // extension in its own case. There is no extension when the path ends in a slash or the
    // candidate holds an escaped slash. Every address on the video site shares one built-in name,
    // even when the site's name appears only in the query. In every row, including those with ..
    // segments, the file is a direct child of the cache folder.
    const Row rows[] = {
        { "abc", "999494.abc" },
        { "https://example.com/icons/fav.ico?size=32#top", hashOf ("https://example.com/icons/fav.ico") + ".ico" },
        { "https://example.com/fav.PNG", hashOf ("https://example.com/fav.PNG") + ".PNG" },
        { "https://m.youtube.com/s/desktop/img/favicon_144.png", videoName },
        { "https://cdn.example/icon?ref=youtube.com", videoName },
        { "https://example.com/", hashOf ("https://example.com/") },
        { "https://example.com/a.b/../../../../etc/passwd", hashOf ("https://example.com/a.b/../../../../etc/passwd") + ".passwd" },
        { "https://example.com/x.y/..%2F..%2Fz", hashOf ("https://example.com/x.y/..%2F..%2Fz") },
    };

    for (const auto& row : rows)
    {
        const auto file = AssetManager::getCacheFile (juce::URL (row.address));
        EXPECT_EQ (file.getFileName(), row.expected) << row.address;
        EXPECT_EQ (file.getParentDirectory(), folder) << row.address << ": the file stays in the cache folder";
    }
}

TEST_F (AssetManagerTest, WritesTheBuiltInIconsOnceAndKeepsExistingFiles)
{
    const auto video = AssetManager::getCacheFile (juce::URL (AssetManager::defaultVideoSiteFaviconAddress));
    const auto placeholder = AssetManager::getAssetsLocation().getChildFile ("notFoundIcon.png");

    {
        AssetManager assets (clock.function());
        // Construction alone writes the asset list and both built-in icons, each a 64 by 64 image
        // with alpha.
        EXPECT_TRUE (AssetManager::getAssetsLocation().getChildFile ("assetsList.assets").existsAsFile());

        for (const auto& file : { video, placeholder })
        {
            const auto image = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (image.isValid()) << file.getFullPathName();
            EXPECT_EQ (image.getWidth(), 64);
            EXPECT_EQ (image.getHeight(), 64);
            EXPECT_TRUE (image.hasAlphaChannel());
        }
    }

    // One built-in file is deleted and the other is overwritten with text, to show that the next
    // construction writes only files that are missing.
    video.deleteFile();
    placeholder.replaceWithText ("the user's own");

    AssetManager assets (clock.function());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (video).isValid()) << "a deleted built-in icon is written again";
    EXPECT_EQ (placeholder.loadFileAsString(), "the user's own") << "an existing file is never rewritten";
}

TEST_F (AssetManagerTest, VideoSiteIconsComeFromTheCacheWithoutNetwork)
{
    AssetManager assets (clock.function());
    std::optional<juce::File> received;
    // The callback is checked right after the call returns, with no waiting, so a cache hit must
    // be delivered synchronously.
    assets.downloadFavicon (juce::URL ("https://www.youtube.com/s/desktop/favicon.ico"), [&] (juce::File f) { received = f; });

    ASSERT_TRUE (received.has_value()) << "answered at once, on the caller's thread";
    EXPECT_TRUE (received->existsAsFile());
}

TEST_F (AssetManagerTest, DownloadsOnceThenAnswersFromTheCache)
{
    // The bytes need not form a real image: they are stored verbatim, and the extension comes from
    // the address.
    const juce::MemoryBlock icon ("\x00\x00\x01\x00 icon bytes", 16);
    server.serve ("/icon.ico", icon, "image/x-icon");
    AssetManager assets (clock.function(), shortTimeoutMs);

    const auto first = fetch (assets, server.getUrl ("/icon.ico"));
    ASSERT_TRUE (first.has_value());
    ASSERT_TRUE (first->existsAsFile());
    EXPECT_EQ (first->getFileExtension(), ".ico");
    juce::MemoryBlock stored;
    first->loadFileAsData (stored);
    EXPECT_EQ (stored, icon);

    std::optional<juce::File> second;
    assets.downloadFavicon (juce::URL (server.getUrl ("/icon.ico")), [&] (juce::File f) { second = f; });
    ASSERT_TRUE (second.has_value()) << "a cached icon is handed over at once";
    EXPECT_EQ (*second, *first);
    // One request in total: the second call was answered from the file the first call wrote.
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (AssetManagerTest, FailedDownloadsLeaveNoFile)
{
    server.serve ("/empty.ico", juce::MemoryBlock(), "image/x-icon");
    // Sends ten body bytes while announcing a longer body, so the download ends early.
    server.serveCutShort ("/cut.ico", juce::MemoryBlock ("first part", 10), 4096);
    // One byte over the size limit, zero-filled, must be refused like the other failures.
    server.serve ("/huge.ico", juce::MemoryBlock ((size_t) AssetManager::maxIconBytes + 1, true), "image/x-icon");
    const auto refusedPort = RawLinkPeer::findFreePort();
    AssetManager assets (clock.function(), shortTimeoutMs);
    const auto before = assetFiles();

    const juce::String addresses[] = {
        server.getUrl ("/missing.ico"),                                   // 404
        server.getUrl ("/empty.ico"),                                     // 200 with no body
        server.getUrl ("/cut.ico"),                                       // body cut off half-way
        server.getUrl ("/huge.ico"),                                      // larger than any icon
        "http://127.0.0.1:" + juce::String (refusedPort) + "/icon.ico",   // connection refused
    };

    for (const auto& address : addresses)
    {
        const auto result = fetch (assets, address);
        ASSERT_TRUE (result.has_value()) << address;
        // Each failure still calls back, with an empty juce::File, and leaves nothing under the
        // address's cache name.
        EXPECT_EQ (*result, juce::File()) << address;
        EXPECT_FALSE (AssetManager::getCacheFile (juce::URL (address)).exists()) << address;
    }

    EXPECT_EQ (assetFiles(), before) << "no partial or temporary file is left";
}

TEST_F (AssetManagerTest, SilentServerTimesOutOffTheCallersThread)
{
    // The server takes the request but never answers, so only the manager's own timeout can end
    // the download.
    server.setSilent (true);
    AssetManager assets (clock.function(), shortTimeoutMs);

    const auto start = juce::Time::getMillisecondCounter();
    auto result = std::make_shared<std::promise<juce::File>>();
    auto future = result->get_future();
    assets.downloadFavicon (juce::URL (server.getUrl ("/hang.ico")), [result] (juce::File f) { result->set_value (f); });
    // downloadFavicon must return within half a second, although the answer only comes after about
    // shortTimeoutMs.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u) << "the caller does not wait for the network";

    ASSERT_EQ (future.wait_for (std::chrono::seconds (10)), std::future_status::ready);
    EXPECT_EQ (future.get(), juce::File());
    EXPECT_FALSE (AssetManager::getCacheFile (juce::URL (server.getUrl ("/hang.ico"))).exists());
}

TEST_F (AssetManagerTest, AnEmptyCachedFileIsNotAnIcon)
{
    server.serve ("/icon.png", juce::MemoryBlock ("png", 3));
    AssetManager assets (clock.function(), shortTimeoutMs);
    const auto cacheFile = AssetManager::getCacheFile (juce::URL (server.getUrl ("/icon.png")));
    // An existing but empty cache file does not count as a cached icon: the manager downloads
    // again and overwrites it with the three served bytes.
    cacheFile.create();

    const auto result = fetch (assets, server.getUrl ("/icon.png"));
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (*result, cacheFile);
    EXPECT_EQ (cacheFile.getSize(), 3);
    EXPECT_EQ (server.getNumRequests(), 1);
}

TEST_F (AssetManagerTest, DestroyingTheCacheDuringADownloadCallsNobody)
{
    server.setSilent (true);
    auto called = std::make_shared<std::atomic<bool>> (false);

    {
        AssetManager assets (clock.function(), 30000);
        assets.downloadFavicon (juce::URL (server.getUrl ("/slow.ico")), [called] (juce::File) { *called = true; });
        // Waits until the request reaches the server, so the manager is destroyed while the
        // download is in flight, not before it starts.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return server.getNumRequests() == 1; }, 5000));
    }

    // The flag is shared and outlives the manager, so a late callback would still show here.
    EXPECT_FALSE (*called);
    EXPECT_FALSE (AssetManager::getCacheFile (juce::URL (server.getUrl ("/slow.ico"))).exists());
}
