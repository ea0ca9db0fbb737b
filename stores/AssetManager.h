#pragma once

#include "DataTreeManager.h"

/**
    The favicon cache: turns an icon's address into a file in the "Assets" folder, downloading
    it the first time and handing back the cached file afterwards.

    Shared through juce::SharedResourcePointer<AssetManager>. At start it writes the two icons the
    program carries (the video site's icon and a placeholder) unless files of their names exist.

    Downloads run on the cache's own threads with a connection time-out, into a temporary file
    that is renamed into place only when the whole, non-empty body arrived; a failed download
    leaves no file behind. A body larger than maxIconBytes is no icon: its download stops there
    and counts as failed.
*/
class AssetManager : public DataTreeManager
{
public:
    using DownloadCallback = std::function<void (juce::File)>;

    AssetManager();
    explicit AssetManager (MonotonicClock clock, int connectionTimeoutMs = defaultConnectionTimeoutMs);
    ~AssetManager() override;

    /**
        Gives the cache file of an icon address to the callback: at once, on the caller's thread,
        when the icon is cached; otherwise later, on a download thread, with the file or with the
        empty juce::File when the download failed. The callback runs at most once, and not at all
        when the cache is destroyed before the download ends. Call on the message thread.
    */
    void downloadFavicon (juce::URL address, DownloadCallback callback);

    /** The cache file for an icon address; see the class notes for the naming rule. */
    static juce::File getCacheFile (const juce::URL& address);

    /** The folder of the cached icons: the stores' base folder + "Assets". */
    static juce::File getAssetsLocation();

    /** The icon address whose cache file is the built-in video-site icon. */
    static const char* const defaultVideoSiteFaviconAddress;

    /** Any icon address containing this is the video site's and gets the built-in icon. */
    static const char* const videoSiteDomain;

    static constexpr int defaultConnectionTimeoutMs = 4000;
    static constexpr juce::int64 maxIconBytes = 1 << 20;

protected:
    void createNewStatTree (juce::ValueTree& tree) override;
    juce::File getSaveFileLocation() override;

private:
    class DownloadJob;

    void writeBuiltInIcons();

    const int connectionTimeoutMs;
    juce::ThreadPool downloads { 2 };

    JUCE_DECLARE_NON_COPYABLE (AssetManager)
};
