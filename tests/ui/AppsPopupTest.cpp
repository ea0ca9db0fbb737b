/*
 * Tests the application picker against a private sound server. Installed copies of paplay and
 * pactl run as clients under desktop-entry names. A popup built from the fixture's sources lists
 * them after the browser entry, and its appSelected callback reports each selection the box makes.
 * The last test connects that callback to a processor running the test daemon, then reads the
 * shared-memory ring to see which tone is captured. The fixture's members are built in declaration
 * order, so the temporary home and the server exist before any application is installed.
 */
#include "DesktopApps.h"
#include "RawLinkPeer.h"
#include "TempHome.h"
#include "ToneAnalysis.h"

#include <NewProjectAudioProcessor.h>
#include <SharedMemoryReader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;

namespace
{
    // The tones lie far apart, so a reading at one frequency barely picks up the other; the
    // capture check needs the chosen tone near 0.5 and the other under 0.02.
    constexpr double zephyrFrequency = 440.0, amberFrequency = 1000.0;
    constexpr float toneAmplitude = 0.5f;

    // Collects the box's items as (id, text) pairs in display order, so a test can compare whole
    // contents and check their sorting.
    std::vector<std::pair<int, juce::String>> itemsOf (const juce::ComboBox& box)
    {
        std::vector<std::pair<int, juce::String>> items;

        for (int i = 0; i < box.getNumItems(); ++i)
            items.emplace_back (box.getItemId (i), box.getItemText (i));

        return items;
    }

    // Walks the root menu rather than the combo box because the image is held by the menu item; an
    // id that is not found counts as having no icon.
    bool hasIcon (juce::ComboBox& box, int itemId)
    {
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            if (it.getItem().itemID == itemId)
                return it.getItem().image != nullptr;

        return false;
    }

    // Makes itself JUCE's current logger for its lifetime and keeps every message, so a test can
    // count the lines a failure logs; the destructor clears the logger again.
    struct CapturedLog : public juce::Logger
    {
        CapturedLog() { juce::Logger::setCurrentLogger (this); }
        ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { lines.add (message); }

        juce::StringArray lines;
    };

    struct AppsPopupTest : public ::testing::Test
    {
        // Members are built before this body runs, so the settings store created and dropped here
        // records its first run in the fixture's temporary home.
        AppsPopupTest()
        {
            // Past its first run, the store adds no default bookmarks (which reach the network).
            SettingsManager firstRun ({}, {});
        }

        TempHome home;
        PulseServer server;
        DesktopApps apps { server };
        // Zephyr gets no icon name and Amber gets one, so the tests can check an entry with an
        // icon and an entry without.
        const juce::File zephyr = apps.install (juce::File ("/usr/bin/paplay"), "zephyrplayer", "Zephyr Tones");
        const juce::File amber = apps.install (juce::File ("/usr/bin/paplay"), "amberplayer", "Amber Tones", "amber");
    };
}

TEST_F (AppsPopupTest, ListsTheOtherSoundClientsByNameOncePerProcess)
{
    ASSERT_TRUE (server.isRunning());
    // pactl subscribe stays connected without playing anything, so this client has no stream yet
    // must still be listed.
    const auto quiet = apps.install (juce::File ("/usr/bin/pactl"), "quietclient", "Quiet Client");
    const auto childApp = apps.install (juce::File ("/usr/bin/pactl"), "childclient", "Child Client");

    const auto zephyrPid = apps.play (zephyr, zephyrFrequency, toneAmplitude);
    const auto amberPid = apps.play (amber, amberFrequency, toneAmplitude);
    const auto quietPid = apps.start (juce::StringArray { quiet.getFullPathName(), "-s", server.getAddress(), "subscribe" });
    // Unlike start, which puts a timeout process in between, this makes the client a direct child
    // of this process, which the popup has to leave out.
    const auto childPid = apps.startAsChild (juce::StringArray { childApp.getFullPathName(), "-s", server.getAddress(), "subscribe" });
    ASSERT_TRUE (apps.waitForClients (std::vector<int> { zephyrPid, amberPid, quietPid, childPid }));

    AppsPopup popup (AppsPopup::browserItemId, apps.sources());
    const auto items = itemsOf (popup.appBox);

    ASSERT_FALSE (items.empty());
    // The browser entry comes first whatever the names of the processes are.
    EXPECT_EQ (items.front(), std::make_pair (AppsPopup::browserItemId, juce::String ("Quorvantel Browser")));
    EXPECT_THAT (items, Contains (Pair (amberPid, juce::String ("Amber Tones"))));
    EXPECT_THAT (items, Contains (Pair (quietPid, juce::String ("Quiet Client"))));
    EXPECT_THAT (items, Contains (Pair (zephyrPid, juce::String ("Zephyr Tones"))));
    EXPECT_THAT (items, Not (Contains (Pair ((int) getpid(), ::testing::_)))) << "this process (its own listing is a client)";
    EXPECT_THAT (items, Not (Contains (Pair (childPid, ::testing::_)))) << "a process this one started, as its daemon";

    // Starts at 2 so that the first pair compared is the first two process entries, which keeps
    // the browser entry at index 0 out of the sorting check.
    for (size_t i = 2; i < items.size(); ++i)
        EXPECT_LE (items[i - 1].second.compare (items[i].second), 0) << "sorted by name";

    std::set<int> ids;
    for (const auto& item : items)
        EXPECT_TRUE (ids.insert (item.first).second) << "one entry per process: " << item.first;

    // The apps map holds processes only, so it has one entry fewer than the box, which also holds
    // the browser.
    EXPECT_EQ (popup.apps.size(), items.size() - 1);
    EXPECT_EQ (popup.apps.at (amberPid).displayName, "Amber Tones");
    EXPECT_TRUE (hasIcon (popup.appBox, amberPid)) << "drawn from its desktop entry";
    EXPECT_FALSE (hasIcon (popup.appBox, zephyrPid));
    EXPECT_EQ (popup.appBox.getSelectedId(), AppsPopup::browserItemId);
    EXPECT_EQ (popup.appBox.getText(), "Quorvantel Browser");
}

TEST_F (AppsPopupTest, TheBrowserNeverSharesAnIdWithAProcess)
{
    // A client announcing pid 1, which exists in a container, as the first process of a system.
    const auto impostor = apps.install (juce::File ("/usr/bin/pactl"), "impostor", "Impostor");
    const auto zephyrPid = apps.play (zephyr, zephyrFrequency, toneAmplitude);
    juce::StringPairArray announcesPidOne;
    announcesPidOne.set ("PULSE_PROP", "application.process.id=1");
    apps.start (juce::StringArray { impostor.getFullPathName(), "-s", server.getAddress(), "subscribe" }, announcesPidOne);
    // The server lists the pid that a client announces, so waiting for 1 confirms that the
    // impostor has connected.
    ASSERT_TRUE (apps.waitForClients (std::vector<int> { zephyrPid, 1 }));

    AppsPopup popup (zephyrPid, apps.sources());
    EXPECT_EQ (popup.appBox.getText(), "Zephyr Tones") << "opens on the target's entry";

    std::vector<std::pair<int, int>> choices;
    // The callback is attached after construction, so selecting zephyrPid when the popup opens
    // cannot reach it, as the next line confirms.
    popup.appSelected = [&] (int id, const DesktopAppInfo& info) { choices.emplace_back (id, info.pid); };
    EXPECT_TRUE (choices.empty()) << "opening is no choice";

    ASSERT_NE (popup.appBox.indexOfItemId (1), -1) << "pid 1 has an entry of its own";
    // Each synchronous selection fires the callback once, in this order; the browser's info
    // carries a pid of 0.
    for (const auto id : { 1, AppsPopup::browserItemId, zephyrPid })
        popup.appBox.setSelectedId (id, juce::sendNotificationSync);

    const std::vector<std::pair<int, int>> expected { { 1, 1 }, { AppsPopup::browserItemId, 0 }, { zephyrPid, zephyrPid } };
    EXPECT_EQ (choices, expected);
    // When both arguments are equal, the browser's id comes back; a first argument that differs,
    // here pid 1, is returned unchanged.
    EXPECT_EQ (AppsPopup::getSelectedId (1234, 1234), AppsPopup::browserItemId);
    EXPECT_EQ (AppsPopup::getSelectedId (1, 1234), 1);
}

TEST_F (AppsPopupTest, AnUnreachableServerListsOnlyTheBrowser)
{
    CapturedLog log;
    auto sources = apps.sources();
    // A socket path in the temporary home on which nothing listens, so connecting fails.
    sources.soundServer = "unix:" + home.getFolder().getChildFile ("no-server-here").getFullPathName();

    const auto start = juce::Time::getMillisecondCounter();
    AppsPopup popup (AppsPopup::browserItemId, sources);

    // Building the popup must not wait long on the failed connection; the limit is 3 seconds.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    EXPECT_EQ (itemsOf (popup.appBox), (std::vector<std::pair<int, juce::String>> { { AppsPopup::browserItemId, "Quorvantel Browser" } }));
    // The failure is logged exactly once.
    EXPECT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
}

TEST_F (AppsPopupTest, PickingAnApplicationCapturesItsSound)
{
    const auto zephyrPid = apps.play (zephyr, zephyrFrequency, toneAmplitude);
    const auto amberPid = apps.play (amber, amberFrequency, toneAmplitude);
    ASSERT_TRUE (apps.waitForClients (std::vector<int> { zephyrPid, amberPid }));

    // The processor with the real daemon on this server, prepared as an audio device does.
    const auto port = RawLinkPeer::findFreePort();
    const juce::String bufferName ("qvAppsPopup" + juce::String (port));
    // The daemon gets the same port and buffer name as this processor and the ring reader below.
    NewProjectAudioProcessor processor (juce::File (QV_TEST_DAEMON_PATH), port, bufferName,
                                        { "--port", juce::String (port), "--buffer", bufferName, "--sound-server", server.getAddress() });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.daemonLaunched; }, 5000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.reader != nullptr; }, 10000)) << "the daemon connects";
    // No inputs, two outputs, 48 kHz and blocks of 512 frames.
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    // The main window's part in a choice, without a web view (whose process id is then 0).
    const auto choose = [&] (int id, const DesktopAppInfo&)
    {
        // Choosing the browser only clears the target; no capture is started for it.
        if (id == AppsPopup::browserItemId)
        {
            processor.targetPID = 0;
            return;
        }

        // Any other id is taken as a process id: browser capture is turned off before capture
        // starts up again for that process.
        processor.targetPID = id;
        processor.captureFromBrowser = false;
        processor.startUpAudioCapture();
    };

    SharedMemoryReader ring (bufferName);
    const auto toneLevels = [&]
    {
        // 9600 frames are 0.2 s at 48 kHz, which holds 88 cycles of 440 Hz and 200 of 1000 Hz.
        constexpr int frames = 9600;
        // Moves the read position back 9600 frames from the newest audio, so each reading covers
        // only the latest fifth of a second.
        ring.setLastReadPositionNearCurrentAudio (frames, 0);
        std::vector<float> samples;

        // The read can come back in more than one piece; a piece with no data adds zeros, so the
        // sample count stays the same.
        for (const auto& piece : ring.getCaptureBufferReadPointers (0, frames))
            for (int i = 0; i < piece.length; ++i)
                samples.push_back (piece.data != nullptr ? piece.data[i] : 0.0f);

        // Both amplitudes use the same 48 kHz rate that the processor was prepared with.
        return std::make_pair (ToneAnalysis::amplitudeAt (samples, 1, 0, zephyrFrequency, 48000.0),
                               ToneAnalysis::amplitudeAt (samples, 1, 0, amberFrequency, 48000.0));
    };
    const auto ringCarries = [&] (double frequency)
    {
        return pumpMessagesUntil ([&]
        {
            juce::Thread::sleep (50);
            const auto [zephyrLevel, amberLevel] = toneLevels();
            const auto wanted = frequency == zephyrFrequency ? zephyrLevel : amberLevel;
            const auto other = frequency == zephyrFrequency ? amberLevel : zephyrLevel;
            // Passes once the ring can be read, the wanted tone is within 0.05 of 0.5 and the
            // other is below 0.02; it is polled about every 50 ms for up to 15 s.
            return ring.readyToBeReadFrom() && std::abs (wanted - toneAmplitude) < 0.05 && other < 0.02;
        }, 15000);
    };

    {
        // The popup lives in its own scope, so it is gone before a fresh one is built below.
        AppsPopup popup (AppsPopup::browserItemId, apps.sources());
        popup.appSelected = choose;

        popup.appBox.setSelectedId (zephyrPid, juce::sendNotificationSync);
        EXPECT_EQ (processor.targetPID, zephyrPid);
        EXPECT_TRUE (ringCarries (zephyrFrequency)) << "the ring carries the chosen process's tone only";

        popup.appBox.setSelectedId (amberPid, juce::sendNotificationSync);
        EXPECT_TRUE (ringCarries (amberFrequency));
    }

    // The daemon now uses the sound server, and is still not offered.
    const auto daemonPid = DesktopApps::childOf ((int) getpid(), juce::File (QV_TEST_DAEMON_PATH));
    ASSERT_TRUE (apps.waitForClients (std::vector<int> { daemonPid }));
    AppsPopup popup (amberPid, apps.sources());
    EXPECT_EQ (popup.appBox.getText(), "Amber Tones");
    // An index of -1 means no entry: the daemon is now a client of the server but is still left
    // out as a child of this process.
    EXPECT_EQ (popup.appBox.indexOfItemId (daemonPid), -1);

    popup.appSelected = choose;
    popup.appBox.setSelectedId (AppsPopup::browserItemId, juce::sendNotificationSync);
    EXPECT_EQ (processor.targetPID, 0) << "the browser's process again";
}
