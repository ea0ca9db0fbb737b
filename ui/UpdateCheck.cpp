/*
 * Implements the update check. onceASecond counts calls and, when a check is due, compares the
 * stored last-check time with the clock, starts the request on a std::async worker and records the
 * time. The FutureCallback later hands the answer to answered(), which stores needsUpdate, saves
 * the settings and calls onUpdateDue.
 */
#include "UpdateCheck.h"

#include <DesktopOpener.h>
#include <QuorvantelVersion.h>

#include <future>

#ifndef QV_DOWNLOAD_PAGE_ADDRESS
 // With no address given by the build, onceASecond returns at once and nothing is ever asked.
 #define QV_DOWNLOAD_PAGE_ADDRESS ""
#endif

namespace
{
    const juce::Identifier lastVersionCheckTime ("lastVersionCheckTime");
    const juce::Identifier needsUpdateKey ("needsUpdate");

    juce::int64 systemClock()
    {
        return juce::Time::currentTimeMillis();
    }
}

UpdateCheck::UpdateCheck (SettingsManager& s)
    : UpdateCheck (s, [aws = juce::SharedResourcePointer<AWSManager>()] { return aws->getLatestVersion(); }, systemClock,
                   juce::URL (QV_DOWNLOAD_PAGE_ADDRESS))
{
}

UpdateCheck::UpdateCheck (SettingsManager& s, VersionRequest r, WallClock c, juce::URL page)
    : settings (s), request (std::move (r)), clock (std::move (c)), downloadPage (std::move (page))
{
}

UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::onceASecond()
{
    if (downloadPage.isEmpty())
        return;

    // The counter starts at 0 and counts after the test, so the first test runs on the 5th call
    // and, the counter being reset to 0 there, every 4th call after it.
    if (! needsUpdate && secondCounter >= firstCheckSeconds - 1)
    {
        // A missing property converts to 0, which counts as never checked.
        const auto last = (juce::int64) settings.getProperty (SettingsManager::appStateSection, lastVersionCheckTime);
        const auto now = clock();

        // Example: last = 1,000,000 and now = 4,500,000 differ by 3,500,000 ms, under the hour, so
        // nothing is asked but the counter still resets.
        if (last == 0 || now - last > minCheckIntervalMs)
        {
            startRequest();
            // Stored when the request starts, so a slow or failed request still waits a full hour
            // before the next one.
            settings.setProperty (SettingsManager::appStateSection, lastVersionCheckTime, now);
        }

        secondCounter = 0;
    }

    ++secondCounter;
}

void UpdateCheck::startRequest()
{
    // The worker's future is waited for on the callback's own thread, never on this one.
    auto future = std::async (std::launch::async, [r = request] { return juce::var (r()); });

    // Any earlier callback is dropped before the new one takes its place.
    pendingVersionCheck.reset();
    requestPending = true;
    pendingVersionCheck = std::make_unique<FutureCallback> ([this] (const juce::var& answer) { answered (answer.toString()); },
                                                            std::move (future));
}

void UpdateCheck::answered (const juce::String& version)
{
    requestPending = false;
    needsUpdate = isNewerVersionAnswer (version);

    // Saved at once so that the result is kept even if the program ends soon after.
    settings.setProperty (SettingsManager::appStateSection, needsUpdateKey, needsUpdate);
    settings.save();

    if (needsUpdate && onUpdateDue != nullptr)
        onUpdateDue();
}

bool UpdateCheck::isNewerVersionAnswer (const juce::String& answer)
{
    // No order of versions is compared: any non-empty, non-error text other than this build's
    // version string counts.
    return answer.isNotEmpty() && answer != "Server Error" && answer != Quorvantel::versionString;
}

bool UpdateCheck::openDownloadPage() const
{
    return DesktopOpener::openUrl (downloadPage);
}
