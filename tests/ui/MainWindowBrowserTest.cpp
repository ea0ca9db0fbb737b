// The main window over a real processor on a private display: a real web view showing pages of
// a local HTTP server, a test peer on the real link in the daemon's place, and a private sound
// server into which the pages play.

#include "BrowserTestSupport.h"
#include "DesktopApps.h"
#include "ProcessorRig.h"

#include <NewProjectAudioProcessorEditor.h>

#include <MessagePump.h>
#include <RawLinkPeer.h>
#include <TempHome.h>

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace BrowserTestSupport;

namespace
{
    constexpr int pageTimeoutMs = 30000;
    constexpr int linkTimeoutMs = 10000;
    constexpr int linkSettleDelayMs = 1000;
    constexpr int applicationPid = 4242;

    // GLib reads HOME once, when GTK starts, and WebKit's processes write below it for as long as
    // they live: one HOME for the views of the whole program, besides each test's own for the stores.
    juce::StringPairArray viewHome()
    {
        static TempHome home;
        juce::StringPairArray variables;
        variables.set ("HOME", home.getFolder().getFullPathName());
        return variables;
    }

    struct LoadCounter : choc::ui::WebView::WebViewListener
    {
        void sourceChanged (std::wstring url) override
        {
            ++loads;
            lastAddress = juce::String (url.c_str());
        }

        int loads = 0;
        juce::String lastAddress;
    };

    /** A main window on the display over a processor whose daemon stand-in ends at once, so
        that a test peer can take the daemon's place on the link. */
    struct WindowOnDisplay
    {
        WindowOnDisplay()
        {
            rig.processor->settingsManager->setProperty (SettingsManager::appStateSection, "disclaimerAccepted", true);

            for (const auto* path : { "/plain.html", "/other.html", "/home.html", "/www.youtube.com/watch" })
                http.serve (path, juce::String ("<html><body>") + path + "</body></html>", "text/html");
        }

        ~WindowOnDisplay()
        {
            if (editor != nullptr)
                editor->webViewer.removeListener (&loadCounter);
        }

        juce::String url (const char* path) const { return http.getUrl (path); }

        /** Opens the window on the page and waits until the page has loaded and the view knows
            its web process (unless told not to wait: the view then knows no process yet). */
        bool open (const juce::String& page, bool waitForThePage = true)
        {
            rig.processor->currentUrl = page;
            editor = std::make_unique<NewProjectAudioProcessorEditor> (*rig.processor);
            editor->webViewer.addListener (&loadCounter);
            editor->videoSiteHomePage = url ("/home.html");
            editor->setSize (900, 650);
            editor->addToDesktop (0);
            editor->setVisible (true);

            return ! waitForThePage || pumpMessagesUntil ([this] { return loadCounter.loads > 0 && viewPid() != 0; }, pageTimeoutMs);
        }

        int viewPid() const { return editor->webViewer.getPID(); }

        /** Loads the page and waits until the window has heard of it. */
        bool navigate (const juce::String& page)
        {
            const auto before = loadCounter.loads;
            editor->webViewer.navigate (page.toStdString());
            return pumpMessagesUntil ([this, before] { return loadCounter.loads > before; }, pageTimeoutMs);
        }

        /** Connects a test peer as the daemon connects, and waits until the program has linked it. */
        ::testing::AssertionResult connectDaemon()
        {
            if (! pumpMessagesUntil ([this] { return rig.processor->daemonLaunched; }, linkTimeoutMs))
                return ::testing::AssertionFailure() << "the program does not listen on " << rig.port;

            daemon = RawLinkPeer::connectTo (rig.port);

            if (daemon == nullptr || ! daemon->sendMessage ("daemon", 2))
                return ::testing::AssertionFailure() << "no connection to " << rig.port;

            if (pumpMessagesUntil ([this] { return rig.processor->ipm->isConnected(); }, linkTimeoutMs))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "not linked; the program "
                                                 << (daemon->waitForClose (100) ? "closed the connection" : "kept the connection");
        }

        /** Takes in what the program has sent to the peer. */
        void receive()
        {
            while (daemon != nullptr)
            {
                const auto message = daemon->readMessage (1);

                if (! message.has_value())
                    return;

                received.push_back (*message);
            }
        }

        /** Waits for the program's next heartbeat: what it sent before has arrived by then. */
        bool receiveAll()
        {
            receive();
            const auto from = received.size();

            return pumpMessagesUntil ([this, from]
            {
                receive();
                return std::any_of (received.begin() + (std::ptrdiff_t) from, received.end(),
                                    [] (const juce::var& m) { return (int) m["messageId"] == (int) MessageID::heartbeat; });
            }, linkTimeoutMs);
        }

        /** The process ids named by the messages of this id received so far. */
        std::vector<int> pidsSent (MessageID id)
        {
            receive();
            std::vector<int> pids;

            for (const auto& message : received)
                if ((int) message["messageId"] == (int) id)
                    pids.push_back ((int) message["payload"]["PID"]);

            return pids;
        }

        /** A processor that listens: the free port it is given may be taken by another program
            before it binds it. */
        static std::unique_ptr<ProcessorRig> makeListeningRig()
        {
            for (int attempt = 1;; ++attempt)
            {
                auto made = std::make_unique<ProcessorRig> (ProcessorRig::Options { juce::File ("/bin/true"), 0, {}, {} });

                if (made->processor->daemonLaunched || attempt == 5)
                    return made;
            }
        }

        std::unique_ptr<ProcessorRig> listeningRig = makeListeningRig();
        ProcessorRig& rig = *listeningRig;
        ScopedEnvironment home { viewHome() };
        LocalHttpServer http;
        LoadCounter loadCounter;
        std::unique_ptr<NewProjectAudioProcessorEditor> editor;
        std::unique_ptr<RawLinkPeer> daemon;
        std::vector<juce::var> received;
    };

    class MainWindowOnDisplay : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (testDisplay().isRunning());
        }
    };
}

// Every finished page load while the browser is the target names the view's web process as the
// target and, with the device prepared, asks the daemon to capture it, also when nothing changed.
// The address goes to the search bar and the processor, without the watch page's time.
TEST_F (MainWindowOnDisplay, APageChangeRetargetsTheBrowserOnlyWhileItIsTheTarget)
{
    struct Case
    {
        const char* name;
        bool browserIsTarget, prepared;
        const char* path;
        const char* storedPath;     // what the processor keeps of the address
        bool clearsVideoTime;       // a watch page's time is the video's own, read once a second
    };

    for (const auto& c : { Case { "browser, prepared", true, true, "/other.html", "/other.html", true },
                           Case { "browser, same page again", true, true, "/plain.html", "/plain.html", true },
                           Case { "browser, watch page with a time", true, true, "/www.youtube.com/watch?v=abc&t=42",
                                  "/www.youtube.com/watch?v=abc", false },
                           Case { "browser, device not prepared", true, false, "/other.html", "/other.html", true },
                           Case { "application", false, true, "/other.html", "/other.html", true } })
    {
        WindowOnDisplay w;
        auto& processor = *w.rig.processor;

        if (c.prepared)
            w.rig.prepare();

        if (! c.browserIsTarget)
        {
            processor.captureFromBrowser = false;
            processor.targetPID = applicationPid;
        }

        // Linked before the window opens: the window's own step after a new link stays out of it.
        ASSERT_TRUE (w.connectDaemon()) << c.name;
        ASSERT_TRUE (w.open (w.url ("/plain.html"))) << c.name;
        ASSERT_TRUE (w.receiveAll()) << c.name;
        w.received.clear();
        processor.videoTimeSeconds = 7;

        const auto page = w.url (c.path);
        ASSERT_TRUE (w.navigate (page)) << c.name;
        ASSERT_TRUE (w.navigate (page)) << c.name;
        ASSERT_TRUE (w.receiveAll()) << c.name;

        const auto pid = w.viewPid();
        const auto expectedStarts = c.browserIsTarget && c.prepared ? std::vector<int> { pid, pid } : std::vector<int>();
        EXPECT_EQ (w.pidsSent (MessageID::startCaptureRequest), expectedStarts) << c.name;
        EXPECT_EQ (processor.targetPID, c.browserIsTarget ? pid : applicationPid) << c.name;
        EXPECT_EQ (processor.captureFromBrowser, c.browserIsTarget) << c.name;
        EXPECT_EQ (processor.currentUrl, w.url (c.storedPath)) << c.name;
        if (c.clearsVideoTime)
        {
            EXPECT_EQ (processor.videoTimeSeconds, 0) << c.name;
        }

        EXPECT_EQ (w.editor->onVideoWatchPage, juce::String (c.path).contains ("watch?v=")) << c.name;
        EXPECT_EQ (w.editor->searchBox.urlLabel.getText(), page) << c.name;
        EXPECT_EQ (w.editor->searchBox.textBeforeEdit, page) << c.name;
        EXPECT_FALSE (w.editor->searchBox.spinner.isVisible()) << c.name;
        EXPECT_TRUE (w.editor->searchBox.searchButton.isVisible()) << c.name;
        EXPECT_TRUE (w.rig.alertMessages.isEmpty()) << c.name << ": " << w.rig.alertMessages.joinIntoString ("\n");
    }
}

// A second after the daemon connects, the window makes the browser the target again, whatever
// it was, and asks for its capture; the page on screen stays. A window gone by then does nothing.
TEST_F (MainWindowOnDisplay, TheLinkResetsTheTargetToTheBrowserASecondAfterItComes)
{
    struct Case
    {
        const char* name;
        bool applicationWasTarget, windowClosesAtOnce;
    };

    for (const auto& c : { Case { "browser was the target", false, false },
                           Case { "application was the target", true, false },
                           Case { "window closed within the second", false, true } })
    {
        WindowOnDisplay w;
        auto& processor = *w.rig.processor;
        w.rig.prepare();

        if (c.applicationWasTarget)
        {
            processor.captureFromBrowser = false;
            processor.targetPID = applicationPid;
        }

        ASSERT_TRUE (w.open (w.url ("/plain.html"))) << c.name;
        const auto pid = w.viewPid();
        const auto linkedAt = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (w.connectDaemon()) << c.name;

        if (c.windowClosesAtOnce)
        {
            w.editor->webViewer.removeListener (&w.loadCounter);
            w.editor.reset();

            // Runs after the window's own delayed step would have.
            bool settled = false;
            juce::Timer::callAfterDelay (linkSettleDelayMs, [&settled] { settled = true; });
            ASSERT_TRUE (pumpMessagesUntil ([&] { return settled; }, linkTimeoutMs)) << c.name;
            ASSERT_TRUE (w.receiveAll()) << c.name;
            EXPECT_TRUE (w.pidsSent (MessageID::startCaptureRequest).empty()) << c.name;
            continue;
        }

        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.pidsSent (MessageID::startCaptureRequest).empty(); }, linkTimeoutMs)) << c.name;
        // JUCE's timer thread may fire a new timer up to about 100 ms early: it counts the time
        // since it last woke, which it waits for at most that long.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - linkedAt, linkSettleDelayMs - 150) << c.name;

        EXPECT_EQ (w.pidsSent (MessageID::startCaptureRequest), std::vector<int> { pid }) << c.name;
        EXPECT_EQ (processor.targetPID, pid) << c.name;
        EXPECT_TRUE (processor.captureFromBrowser) << c.name;
        EXPECT_EQ (w.editor->appRecordingPage.isVisible(), c.applicationWasTarget) << c.name;
        EXPECT_EQ (w.editor->webViewer.isVisible(), ! c.applicationWasTarget) << c.name;
    }
}

// The lost link is shown as the link's alert over the browser; nothing is sent or shown again
// when the next page loads, and closing the alert brings the browser back.
TEST_F (MainWindowOnDisplay, ALostLinkIsShownOnceAndNothingIsResent)
{
    WindowOnDisplay w;
    w.rig.prepare();
    ASSERT_TRUE (w.open (w.url ("/plain.html")));
    ASSERT_TRUE (w.connectDaemon());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.pidsSent (MessageID::startCaptureRequest).empty(); }, linkTimeoutMs));

    w.daemon->close();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return w.editor->getNumPopupPages() == 1; }, linkTimeoutMs));
    EXPECT_EQ (w.editor->getCurrentPopupPage()->getName(), "alertPage");
    EXPECT_EQ (w.rig.alertMessages, juce::StringArray (PluginIPM::crashedMessage));
    EXPECT_FALSE (w.editor->webViewer.isVisible());

    ASSERT_TRUE (w.navigate (w.url ("/other.html")));
    EXPECT_EQ (w.rig.alertMessages.size(), 1);
    EXPECT_EQ (w.editor->getNumPopupPages(), 1);
    EXPECT_EQ (w.rig.processor->targetPID, w.viewPid());
    EXPECT_FALSE (w.rig.processor->ipm->isConnected());

    w.editor->getCurrentPopupPage()->closePage();
    EXPECT_TRUE (w.editor->webViewer.isVisible());
}

// A change of the browser's audio device re-taps the target audibly: the browser's process as
// the view knows it now, even when the stored target is stale, or the chosen application.
TEST_F (MainWindowOnDisplay, ADeviceChangeNamesTheBrowsersCurrentProcessOrTheApplication)
{
    for (const auto browserIsTarget : { true, false })
    {
        WindowOnDisplay w;
        auto& processor = *w.rig.processor;
        w.rig.prepare();
        ASSERT_TRUE (w.connectDaemon());
        ASSERT_TRUE (w.open (w.url ("/plain.html")));

        processor.captureFromBrowser = browserIsTarget;
        processor.targetPID = applicationPid;
        processor.monitorCaptured = true;
        processor.settingsManager->setProperty (SettingsManager::settingsSection, "webBrowserAudioDeviceUUID", "another device");
        ASSERT_TRUE (w.receiveAll());

        EXPECT_EQ (w.pidsSent (MessageID::swapPIDUnmuted), std::vector<int> { browserIsTarget ? w.viewPid() : applicationPid });
        EXPECT_TRUE (w.pidsSent (MessageID::swapPIDMuted).empty());
        EXPECT_FALSE (processor.monitorCaptured.load());
    }
}

// On a watch page the window reads the main video's time once a second and keeps its whole
// seconds; a page without that player reads as 0.
TEST_F (MainWindowOnDisplay, AWatchPagesVideoTimeIsReadOnceASecond)
{
    struct Case
    {
        const char* name;
        const char* body;
        int expected;
    };

    const auto* player = "<video class=\"html5-main-video\" src=\"/tone.wav\"></video><script>"
                         "const v = document.querySelector('video');"
                         "v.addEventListener('loadedmetadata', () => { v.currentTime = 12.9; });</script>";

    for (const auto& c : { Case { "player at 12.9 s", player, 12 },
                           Case { "no player", "no player here", 0 } })
    {
        WindowOnDisplay w;
        w.http.serve ("/tone.wav", makeToneWav (440.0, 20.0), "audio/wav");
        w.http.serve ("/www.youtube.com/watch", juce::String ("<html><body>") + c.body + "</body></html>", "text/html");
        w.rig.processor->videoTimeSeconds = 7;

        // The window opens the page where the video stood: the address gains that time.
        const auto page = w.url ("/www.youtube.com/watch?v=abc");
        ASSERT_TRUE (w.open (page)) << c.name;
        EXPECT_EQ (w.editor->searchBox.urlLabel.getText(), page + "&t=7") << c.name;
        EXPECT_EQ (w.rig.processor->currentUrl, page) << c.name;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return w.rig.processor->videoTimeSeconds == c.expected; }, pageTimeoutMs))
            << c.name << ": " << w.rig.processor->videoTimeSeconds;
    }
}

// The app picker's choice is the window's: the browser's entry names the view's web process
// (nothing while the view knows none yet), an application's entry names that process, sends the
// browser to the video site's home page, shows the application in the browser's place once the
// picker closes, and stays the target through later page loads. Every choice re-taps the target
// audibly (message 12: the audio-through switch is off in this program).
TEST_F (MainWindowOnDisplay, AChoiceInTheAppPickerBecomesTheCaptureTarget)
{
    enum class Pick
    {
        browser,
        browserBeforeItsProcessIsKnown,
        application
    };

    struct Case
    {
        const char* name;
        Pick pick;
    };

    // The picker lists the clients of the default sound server: the test's own, with a player.
    PulseServer server;
    ASSERT_TRUE (server.isRunning());
    ScopedEnvironment soundEnvironment (server.getClientEnvironment());
    DesktopApps apps (server);
    const auto playerPid = apps.play (juce::File ("/usr/bin/paplay"), 440.0);
    ASSERT_TRUE (apps.waitForClients ({ playerPid }));

    for (const auto& c : { Case { "browser", Pick::browser },
                           Case { "browser before its process is known", Pick::browserBeforeItsProcessIsKnown },
                           Case { "application", Pick::application } })
    {
        SCOPED_TRACE (c.name);
        WindowOnDisplay w;
        auto& processor = *w.rig.processor;
        w.rig.prepare();

        // Each choice starts from the other kind of target.
        const auto pickApplication = c.pick == Pick::application;
        processor.captureFromBrowser = pickApplication;

        if (! pickApplication)
            processor.targetPID = applicationPid;

        ASSERT_TRUE (w.connectDaemon());
        ASSERT_TRUE (w.open (w.url ("/plain.html"), c.pick != Pick::browserBeforeItsProcessIsKnown));
        w.receive();
        w.received.clear();

        auto& editor = *w.editor;
        editor.appsButton.onClick();
        auto* popup = dynamic_cast<AppsPopup*> (editor.getCurrentPopupPage());
        ASSERT_NE (popup, nullptr);
        ASSERT_EQ (popup->apps.count (playerPid), 1u);
        const auto listedName = popup->apps.at (playerPid).displayName;
        EXPECT_EQ (popup->appBox.getSelectedId(), pickApplication ? AppsPopup::browserItemId : 0);

        const auto viewPid = w.viewPid();
        ASSERT_EQ (viewPid == 0, c.pick == Pick::browserBeforeItsProcessIsKnown);
        const auto target = pickApplication ? playerPid : viewPid;
        popup->appBox.setSelectedId (pickApplication ? playerPid : AppsPopup::browserItemId, juce::sendNotificationSync);

        EXPECT_EQ (processor.targetPID, target);
        EXPECT_EQ (processor.captureFromBrowser, c.pick == Pick::browser) << "no browser process: the application stays";

        popup->closePage();
        EXPECT_EQ (editor.webViewer.isVisible(), processor.captureFromBrowser);
        EXPECT_EQ (editor.appRecordingPage.isVisible(), ! processor.captureFromBrowser);

        if (pickApplication)
        {
            EXPECT_EQ (editor.appRecordingPage.getCurrentApp().pid, playerPid);
            EXPECT_EQ (editor.appRecordingPage.getAppNameLabel().getText(), listedName);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return w.loadCounter.lastAddress == w.url ("/home.html"); }, pageTimeoutMs))
                << "the browser goes to the video site's home page";
            ASSERT_TRUE (w.navigate (w.url ("/other.html")));
            EXPECT_EQ (processor.targetPID, playerPid) << "a page load leaves the application the target";
            EXPECT_FALSE (processor.captureFromBrowser);
        }

        ASSERT_TRUE (w.receiveAll());
        EXPECT_EQ (w.pidsSent (MessageID::startCaptureRequest), target != 0 ? std::vector<int> { target } : std::vector<int>());
        EXPECT_EQ (w.pidsSent (MessageID::swapPIDUnmuted), std::vector<int> { target });
        EXPECT_TRUE (w.pidsSent (MessageID::swapPIDMuted).empty());
        EXPECT_TRUE (w.rig.alertMessages.isEmpty()) << w.rig.alertMessages.joinIntoString ("\n");

        // The page the window opened with has loaded before the window goes.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return w.loadCounter.loads > 0; }, pageTimeoutMs));
    }
}

namespace
{
    /** The inodes of the sockets bound to the local port, as /proc/net/tcp lists them. */
    std::set<juce::String> socketsOnPort (int port)
    {
        std::set<juce::String> inodes;
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/net/tcp").loadFileAsString());

        for (const auto& line : lines)
        {
            juce::StringArray fields;
            fields.addTokens (line, " ", {});
            fields.removeEmptyStrings();

            if (fields.size() > 9 && fields[1].fromLastOccurrenceOf (":", false, false).getHexValue32() == port && fields[9] != "0")
                inodes.insert (fields[9]);
        }

        return inodes;
    }

    /** The inodes of the sockets a process holds. */
    std::set<juce::String> socketsHeldBy (int pid)
    {
        std::set<juce::String> inodes;

        for (const auto& fd : juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            char target[128] {};

            if (readlink (fd.getFullPathName().toRawUTF8(), target, sizeof (target) - 1) > 0 && juce::String (target).startsWith ("socket:["))
                inodes.insert (juce::String (target).fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
        }

        return inodes;
    }

    /** The processes this one started that run one of WebKit's programs. */
    std::vector<int> webKitChildren()
    {
        std::vector<int> pids;

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            if (const auto pid = entry.getFileName().getIntValue(); pid > 0 && ProcessFamily::getParentId (pid) == (int) getpid())
                if (entry.getChildFile ("exe").getLinkedTarget().getFileName().startsWith ("WebKit"))
                    pids.push_back (pid);

        return pids;
    }
}

// The web view's processes start while the link listens and the daemon is connected; they hold
// neither the listening socket nor the daemon's connection.
TEST_F (MainWindowOnDisplay, TheWebProcessesHoldNoSocketOfTheLink)
{
    WindowOnDisplay w;
    ASSERT_TRUE (w.connectDaemon());
    ASSERT_TRUE (w.open (w.url ("/plain.html")));

    const auto link = socketsOnPort (w.rig.port);
    ASSERT_GE (link.size(), 2u) << "the listening socket and the daemon's connection";

    const auto webProcesses = webKitChildren();
    ASSERT_NE (std::find (webProcesses.begin(), webProcesses.end(), w.viewPid()), webProcesses.end());

    for (const auto pid : webProcesses)
    {
        const auto held = socketsHeldBy (pid);
        ASSERT_FALSE (held.empty()) << pid << ": its descriptors are readable";

        for (const auto& inode : link)
            EXPECT_EQ (held.count (inode), 0u) << "process " << pid << " holds socket " << inode;
    }
}

namespace
{
    /** The page's video as a script reads it: whether it is paused and where it plays. */
    struct VideoState
    {
        bool answered = false, paused = true;
        double time = 0.0;
    };

    VideoState readVideo (KVWebViewer& viewer)
    {
        auto state = std::make_shared<VideoState>();
        viewer.evaluateJavascript ("(() => { const v = document.querySelector('video'); return [v.paused, v.currentTime]; })()",
                                   [state] (const std::string& error, const juce::var& result)
        {
            state->answered = error.empty() && result.size() == 2;
            state->paused = (bool) result[0];
            state->time = (double) result[1];
        });
        pumpMessagesUntil ([&] { return state->answered; }, pageTimeoutMs);
        return *state;
    }

    /** True once the video plays and has moved on from the time. */
    ::testing::AssertionResult videoPlaysOnFrom (KVWebViewer& viewer, double time)
    {
        VideoState video;

        if (pumpMessagesUntil ([&]
        {
            video = readVideo (viewer);
            return video.answered && ! video.paused && std::abs (video.time - time) > 0.5;
        }, pageTimeoutMs))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "video answered " << video.answered << ", paused " << video.paused
                                             << ", at " << video.time << " s from " << time << " s";
    }
}

// At the end of a take the window pauses the page's media, when the user asked for it.
TEST_F (MainWindowOnDisplay, TheEndOfATakePausesThePagesMediaOnlyWhenTheSettingIsOn)
{
    for (const auto stopPlayback : { true, false })
    {
        // The page plays into a sound server of its own; its web process starts with the window.
        PulseServer server;
        ASSERT_TRUE (server.isRunning());
        ScopedEnvironment soundEnvironment (server.getClientEnvironment());

        WindowOnDisplay w;
        // Long enough that the video never ends during the test (restarting a loop over the
        // test's HTTP server was seen to stall), and small at 8 kHz in one channel.
        w.http.serve ("/tone.wav", makeToneWav (440.0, 600.0, 8000.0, 1), "audio/wav");
        w.http.serve ("/video.html", juce::String ("<html><body><video autoplay src=\"/tone.wav\"></video></body></html>"), "text/html");
        w.rig.processor->settingsManager->setProperty (SettingsManager::settingsSection, "stopPlaybackOnRecordStop", stopPlayback);
        w.rig.prepare();
        w.rig.connectCapture();

        ASSERT_TRUE (w.open (w.url ("/video.html")));
        auto& viewer = w.editor->webViewer;
        ASSERT_TRUE (videoPlaysOnFrom (viewer, 0.0)) << stopPlayback;

        w.editor->recordButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return w.rig.processor->isRecording.load(); }, linkTimeoutMs));

        for (int block = 0; block < 8; ++block)
            w.rig.captureBlock (0.5f);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return w.rig.processor->hasRecordedData.load(); }, linkTimeoutMs));

        w.editor->stopButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! w.rig.processor->isRecording.load(); }, linkTimeoutMs));

        // Scripts run in the page in the order they were sent: this reading comes after the pause.
        const auto atStop = readVideo (viewer);
        ASSERT_TRUE (atStop.answered) << stopPlayback;
        EXPECT_EQ (atStop.paused, stopPlayback);

        if (! stopPlayback)
        {
            EXPECT_TRUE (videoPlaysOnFrom (viewer, atStop.time));
        }

        EXPECT_TRUE (w.rig.alertMessages.isEmpty()) << w.rig.alertMessages.joinIntoString ("\n");
    }
}
