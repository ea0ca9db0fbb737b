#include "AssetManager.h"

#include "FaviconData.h"

#include <juce_graphics/juce_graphics.h>

const char* const AssetManager::defaultVideoSiteFaviconAddress = "https://www.youtube.com/favicon.ico";
const char* const AssetManager::videoSiteDomain = "youtube.com";

namespace
{
    const char* const placeholderIconName = "notFoundIcon.png";

    /** The address text without its query and anchor. */
    juce::String addressWithoutQueryAndAnchor (const juce::URL& address)
    {
        return address.toString (false).upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    }

    /**
        The cache file's extension: the address's last path segment from its last dot (the
        whole segment when it has none). Only a plain run of letters, digits, '-' and '_' is
        used, so an address can never steer the file out of the cache folder.
    */
    juce::String cacheExtensionFor (const juce::String& address)
    {
        const auto segment = address.fromLastOccurrenceOf ("/", false, false);
        const auto extension = segment.containsChar ('.') ? segment.fromLastOccurrenceOf (".", false, false) : segment;

        if (extension.isEmpty() || extension.length() > 16
            || ! extension.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"))
            return {};

        return "." + extension;
    }

    void writeIconUnlessPresent (const juce::File& file, const void* pngData, int pngSize)
    {
        if (file.existsAsFile())
            return;

        const auto image = juce::ImageFileFormat::loadFrom (pngData, (size_t) pngSize);
        juce::TemporaryFile temporary (file);

        if (auto out = temporary.getFile().createOutputStream())
        {
            juce::PNGImageFormat png;
            const auto written = png.writeImageToStream (image, *out);
            out.reset();

            if (written)
                temporary.overwriteTargetFileWithTemporary();
        }
    }
}

//==============================================================================
class AssetManager::DownloadJob : public juce::ThreadPoolJob,
                                  private juce::Thread::Listener
{
public:
    DownloadJob (juce::URL addressToUse, juce::File targetToUse, DownloadCallback callbackToUse, int timeoutMs)
        : juce::ThreadPoolJob ("Favicon download"),
          address (std::move (addressToUse)),
          target (std::move (targetToUse)),
          callback (std::move (callbackToUse)),
          connectionTimeoutMs (timeoutMs)
    {
        addListener (this);
    }

    ~DownloadJob() override
    {
        removeListener (this);
    }

    JobStatus runJob() override
    {
        const auto downloaded = download();

        // A cache that is going away calls nobody back: its users may be gone too.
        if (! shouldExit() && callback)
            callback (downloaded ? target : juce::File());

        return jobHasFinished;
    }

private:
    // Called from the thread that stops the pool: ends a connection or read that is waiting.
    void exitSignalSent() override
    {
        const juce::ScopedLock sl (streamLock);

        if (stream != nullptr)
            stream->cancel();
    }

    bool download()
    {
        juce::WebInputStream web (address, false);
        web.withConnectionTimeout (connectionTimeoutMs);

        {
            const juce::ScopedLock sl (streamLock);

            if (shouldExit())
                return false;

            stream = &web;
        }

        const auto received = receiveInto (web);

        const juce::ScopedLock sl (streamLock);
        stream = nullptr;
        return received;
    }

    bool receiveInto (juce::WebInputStream& web)
    {
        if (! web.connect (nullptr) || web.getStatusCode() < 200 || web.getStatusCode() > 299
            || web.getTotalLength() > maxIconBytes)
            return false;

        juce::TemporaryFile temporary (target);
        juce::int64 bytesWritten = 0;

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return false;

            char buffer[8192];

            while (! shouldExit())
            {
                const auto numRead = web.read (buffer, (int) sizeof (buffer));

                if (numRead <= 0)
                    break;

                bytesWritten += numRead;

                // Whatever the server announced: nothing that big is an icon.
                if (bytesWritten > maxIconBytes || ! out.write (buffer, (size_t) numRead))
                    return false;
            }

            out.flush();

            if (shouldExit() || web.isError() || ! web.isExhausted() || ! out.getStatus().wasOk())
                return false;
        }

        // Only a whole, non-empty body becomes the cache file; the temporary file goes otherwise.
        return bytesWritten > 0 && temporary.overwriteTargetFileWithTemporary();
    }

    const juce::URL address;
    const juce::File target;
    const DownloadCallback callback;
    const int connectionTimeoutMs;

    juce::CriticalSection streamLock;
    juce::WebInputStream* stream = nullptr;
};

//==============================================================================
AssetManager::AssetManager() : AssetManager (MonotonicClock()) {}

AssetManager::AssetManager (MonotonicClock storeClock, int timeoutMs)
    : DataTreeManager (std::move (storeClock)),
      connectionTimeoutMs (timeoutMs)
{
    getAssetsLocation().createDirectory();
    findAndLoadSaveFile();
    save();
    writeBuiltInIcons();
}

AssetManager::~AssetManager()
{
    // Running downloads see shouldExit() and stop; none calls back.
    downloads.removeAllJobs (true, 10000);
}

juce::File AssetManager::getAssetsLocation()
{
    return getBaseApplicationSaveLocation().getChildFile ("Assets");
}

juce::File AssetManager::getSaveFileLocation()
{
    return getAssetsLocation().getChildFile ("assetsList").withFileExtension (".assets");
}

void AssetManager::createNewStatTree (juce::ValueTree& tree)
{
    if (! tree.getChildWithName ("Assets").isValid())
        tree.addChild (juce::ValueTree ("Assets"), 0, nullptr);
}

void AssetManager::writeBuiltInIcons()
{
    writeIconUnlessPresent (getCacheFile (juce::URL (defaultVideoSiteFaviconAddress)),
                            FaviconData::videoSiteIcon_png, FaviconData::videoSiteIcon_pngSize);
    writeIconUnlessPresent (getAssetsLocation().getChildFile (placeholderIconName),
                            FaviconData::notFoundIcon_png, FaviconData::notFoundIcon_pngSize);
}

juce::File AssetManager::getCacheFile (const juce::URL& address)
{
    if (address.toString (true).contains (videoSiteDomain))
    {
        const auto name = juce::String (juce::String (defaultVideoSiteFaviconAddress).hashCode64());
        return getAssetsLocation().getChildFile (name + ".png");
    }

    const auto text = addressWithoutQueryAndAnchor (address);
    return getAssetsLocation().getChildFile (juce::String (text.hashCode64()) + cacheExtensionFor (text));
}

void AssetManager::downloadFavicon (juce::URL address, DownloadCallback callback)
{
    const auto cacheFile = getCacheFile (address);

    // An empty file is never a cached icon (earlier versions could leave one behind).
    if (cacheFile.existsAsFile() && cacheFile.getSize() > 0)
    {
        if (callback)
            callback (cacheFile);

        return;
    }

    auto job = std::make_unique<DownloadJob> (std::move (address), cacheFile, std::move (callback), connectionTimeoutMs);
    downloads.addJob (job.release(), true); // the pool owns and deletes the job
}
