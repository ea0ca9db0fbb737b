#pragma once

#include "FutureCallback.h"

#include <SettingsManager.h>

#include <functional>
#include <memory>

/*  The update notice's check: at most once an hour (across runs, through the time stored in the
    settings' application state) it asks the cloud for the latest version off the message thread,
    and reports an update when the answer is a version that differs from this program's.

    The main window calls onceASecond() from the once-per-second block of its 33 ms timer. The
    check condition is tested on the 5th call (about 5 s after start) and then on every 4th call
    while no update is due; once one is due nothing is asked again in this run. An empty answer
    (no answer, or no network) and "Server Error" are no answer, not an update. Without a
    download page nothing is ever asked: the notice would lead nowhere.

    Everything but the request runs on the message thread; an answer that arrives after this
    object has gone is dropped, and destruction waits for a request still running.
*/
class UpdateCheck
{
public:
    /** Milliseconds since 1970-01-01. */
    using WallClock = std::function<juce::int64()>;

    /** The latest version's text, asked of the cloud; runs on a worker thread. */
    using VersionRequest = std::function<juce::String()>;

    /** Asks the shared AWSManager, on the system clock, for this build's download page. */
    explicit UpdateCheck (SettingsManager& settings);
    UpdateCheck (SettingsManager& settings, VersionRequest request, WallClock clock, juce::URL downloadPage);
    ~UpdateCheck();

    /** One step of the schedule; may start a request and returns at once. */
    void onceASecond();

    /** True once an answer named a version other than this program's. */
    bool isUpdateDue() const noexcept { return needsUpdate; }

    /** Called on the message thread when an answer makes an update due (the window lays out
        its notice then). */
    std::function<void()> onUpdateDue;

    /** True while a started request has not been answered. */
    bool isRequestPending() const noexcept { return requestPending; }

    /** Opens the download page in the desktop's default browser. */
    bool openDownloadPage() const;

    /** Whether an answer is a version other than this program's. */
    static bool isNewerVersionAnswer (const juce::String& answer);

    static constexpr int firstCheckSeconds = 5;
    static constexpr int checkEverySeconds = 4;
    static constexpr juce::int64 minCheckIntervalMs = 3600000;

private:
    void startRequest();
    void answered (const juce::String& version);

    SettingsManager& settings;
    VersionRequest request;
    WallClock clock;
    const juce::URL downloadPage;
    bool needsUpdate = false, requestPending = false;
    int secondCounter = 0;
    std::unique_ptr<FutureCallback> pendingVersionCheck;

    JUCE_DECLARE_NON_COPYABLE (UpdateCheck)
};
