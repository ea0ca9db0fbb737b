/*
 * Settings store built on DataTreeManager. The constructor loads the save file. On a first start
 * it requests each default site's favicon and adds a bookmark once that icon arrives on the
 * message thread. createNewStatTree lays out the three sections so their child indexes match the
 * Section enum, and later code reads them by those indexes through getProperty and
 * dataTree.getChild. addBookmark and the first-start flag both write straight into the tree and
 * then save.
 */
#include "SettingsManager.h"

SettingsManager::SettingsManager() : SettingsManager (MonotonicClock(), getDefaultBookmarks()) {}

SettingsManager::SettingsManager (MonotonicClock storeClock, std::vector<DefaultBookmark> bookmarks)
    : DataTreeManager (std::move (storeClock)),
      defaultBookmarks (std::move (bookmarks))
{
    // Loading first lets a flag saved by an earlier run stop the default bookmarks from being
    // requested again.
    findAndLoadSaveFile();

    if (! (bool) getProperty (bookmarksSection, "defaultBookmarksSetup"))
        downloadAndSetupDefaultBookmarks();
}

SettingsManager::~SettingsManager()
{
    // Clearing the master reference first makes the WeakReference held by each pending favicon
    // callback return null, so none can call addBookmark on a store being destroyed.
    masterReference.clear();
}

std::vector<SettingsManager::DefaultBookmark> SettingsManager::getDefaultBookmarks()
{
    return { DefaultBookmark { "https://www.youtube.com", AssetManager::defaultVideoSiteFaviconAddress },
             DefaultBookmark { "https://soundcloud.com", "https://a-v2.sndcdn.com/assets/images/sc-icons/favicon-2cadd14bdb.ico" },
             DefaultBookmark { "https://www.twitch.tv", "https://static.twitchcdn.net/assets/favicon-32-e29e246c157142c94346.png" } };
}

juce::File SettingsManager::getDefaultSampleFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("KVAudio")
        .getChildFile ("Samples");
}

juce::File SettingsManager::getSaveFileLocation()
{
    return getBaseApplicationSaveLocation().getChildFile ("Settings").withFileExtension (".settings");
}

void SettingsManager::createNewStatTree (juce::ValueTree& tree)
{
    const char* const sectionTypes[] = { "Settings", "Bookmarks", "AppState" };

    // A section is inserted at its enum index only when missing, so an empty tree gets Settings,
    // Bookmarks and AppState at 0, 1 and 2.
    for (int index = 0; index < 3; ++index)
        if (! tree.getChildWithName (sectionTypes[index]).isValid())
            tree.addChild (juce::ValueTree (sectionTypes[index]), index, nullptr);

    const auto sampleFolder = getDefaultSampleFolder();

    if (! sampleFolder.exists())
        sampleFolder.createDirectory();

    // The defaults below are set unconditionally, replacing any value these sections already hold.
    auto settings = tree.getChildWithName ("Settings");
    settings.setProperty ("defaultSaveLocation", sampleFolder.getFullPathName(), nullptr);
    settings.setProperty ("emptyAudioDeviceFriendlyName", juce::String(), nullptr);
    settings.setProperty ("emptyAudioDeviceUUID", juce::String(), nullptr);
    settings.setProperty ("stopPlaybackOnRecordStop", true, nullptr);
    settings.setProperty ("distractWarning", true, nullptr);
    settings.setProperty ("width", 1485, nullptr);
    settings.setProperty ("height", 885, nullptr);

    tree.getChildWithName ("Bookmarks").setProperty ("defaultBookmarksSetup", false, nullptr);

    auto appState = tree.getChildWithName ("AppState");
    appState.setProperty ("lastVersionCheckTime", 0, nullptr);
    appState.setProperty ("needsUpdate", false, nullptr);
    appState.setProperty ("disclaimerAccepted", false, nullptr);
}

void SettingsManager::downloadAndSetupDefaultBookmarks()
{
    const juce::WeakReference<SettingsManager> weakThis (this);

    // Each favicon is requested on its own. A bookmark is added only when its icon file exists,
    // and in the order the icons arrive rather than the list's order.
    for (const auto& site : defaultBookmarks)
    {
        assetManager->downloadFavicon (juce::URL (site.faviconAddress), [weakThis, page = site.pageAddress] (juce::File icon)
        {
            if (! icon.existsAsFile())
                return;

            // This may run on a download thread, and the store may be gone by the time the
            // message thread gets to it.
            juce::MessageManager::callAsync ([weakThis, page, icon]
            {
                if (auto* store = weakThis.get())
                    store->addBookmark (page, icon);
            });
        });
    }

    // The flag is saved as soon as the requests are made, so a site whose favicon never arrives is
    // not tried again at a later start.
    setProperty (bookmarksSection, "defaultBookmarksSetup", true);
    save();
}

void SettingsManager::addBookmark (const juce::String& url, juce::File iconFile)
{
    // Without a bookmarks section the call does nothing, not even save.
    auto bookmarks = dataTree.getChild (bookmarksSection);

    if (! bookmarks.isValid())
        return;

    // A fresh uuid is both the node's type and its "uuid" property, so adding the same address
    // twice gives two distinct entries.
    const auto uuid = juce::Uuid().toString();
    juce::ValueTree bookmark { juce::Identifier (uuid) };
    bookmark.setProperty ("uuid", uuid, nullptr);
    bookmark.setProperty ("url", url, nullptr);
    bookmark.setProperty ("iconFile", iconFile.getFullPathName(), nullptr);
    bookmarks.appendChild (bookmark, nullptr);
    save();
}

juce::File SettingsManager::getLatestDefaultFileFromSampleLocation() const
{
    if (! dataTree.getChild (settingsSection).isValid())
        return {};

    const auto path = getProperty (settingsSection, "defaultSaveLocation").toString();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File folder (path);

    // A folder that is its own parent is the file-system root, which is refused as a sample
    // folder.
    if (! folder.isDirectory() || folder.getParentDirectory() == folder)
        return {};

    // Example: three WAV files with "New Sample 4.wav" among them give candidate 4, which exists,
    // so "New Sample 5.wav" is returned. Numbers at or below the count are never tried.
    const auto numWavFiles = folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav");

    // Counting alone can name a file that exists (after a rename or delete); a drag-out must
    // never overwrite a sample.
    for (int number = numWavFiles + 1;; ++number)
    {
        const auto candidate = folder.getChildFile ("New Sample " + juce::String (number)).withFileExtension (".wav");

        if (! candidate.exists())
            return candidate;
    }
}
