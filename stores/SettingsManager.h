#pragma once

#include "AssetManager.h"
#include "AWSManager.h"

/**
    The settings store: the user's settings (section 0, "Settings"), the side bar's bookmarks
    (section 1, "Bookmarks") and application state kept between runs (section 2, "AppState").

    Shared through juce::SharedResourcePointer<SettingsManager>; used on the message thread.
    At its first start on a machine it bookmarks the default sites whose favicons can be fetched.
*/
class SettingsManager : public DataTreeManager
{
public:
    /** A site bookmarked at first start: its page and its favicon's address. */
    struct DefaultBookmark
    {
        juce::String pageAddress;
        juce::String faviconAddress;
    };

    enum Section
    {
        settingsSection = 0,
        bookmarksSection = 1,
        appStateSection = 2
    };

    SettingsManager();
    SettingsManager (MonotonicClock clock, std::vector<DefaultBookmark> defaultBookmarks);
    ~SettingsManager() override;

    /** The video site, the music-streaming site and the live-streaming site, in that order. */
    static std::vector<DefaultBookmark> getDefaultBookmarks();

    /** Appends a bookmark (a fresh uuid, the page address, the favicon file's path) and saves. */
    void addBookmark (const juce::String& url, juce::File iconFile);

    /**
        The file the next recording is saved to by default: "New Sample K.wav" in the sample
        folder, K the first number from (number of WAV files there + 1) whose file does not exist.
        The empty file when the folder is unset, missing or the file-system root.
    */
    juce::File getLatestDefaultFileFromSampleLocation() const;

    /** The user's documents + "KVAudio" / "Samples". */
    static juce::File getDefaultSampleFolder();

protected:
    void createNewStatTree (juce::ValueTree& tree) override;
    juce::File getSaveFileLocation() override;

private:
    void downloadAndSetupDefaultBookmarks();

    juce::SharedResourcePointer<AssetManager> assetManager;
    juce::SharedResourcePointer<AWSManager> awsManager;
    const std::vector<DefaultBookmark> defaultBookmarks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsManager)
    JUCE_DECLARE_NON_COPYABLE (SettingsManager)
};
