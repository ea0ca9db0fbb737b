/*
 * Tests the processor's link to its background daemon through ProcessorRig. It covers when the
 * daemon is launched, that each daemon connection gets a fresh reader, and the order of the rate
 * and capture-request messages. It also covers the alerts when capture is asked for without a
 * daemon, the distraction counter and the saved state. RawLinkPeer opens the link in the daemon's
 * place, or holds a port, so the processor's side can be checked alone. Most checks pump messages
 * until a condition holds, because the processor reacts on the message thread.
 */
#include "MessagePump.h"
#include "ProcessorRig.h"
#include "RawLinkPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    // QV_TEST_DAEMON_PATH is defined by the build; the real daemon is started from this file.
    const juce::File testDaemon (QV_TEST_DAEMON_PATH);

    // A stand-in for the daemon's file that starts and ends at once: for tests where only the
    // link matters and a test peer plays the daemon's part.
    const juce::File shortLivedProgram ("/bin/true");

    // Running processes whose command line holds the argument.
    int processesWithArgument (const juce::String& argument)
    {
        int count = 0;

        // Entries that are not processes have no cmdline file, so their stream fails and they add
        // nothing to the count.
        for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
        {
            // /proc files report no size, so they are read as streams; arguments end in zero bytes.
            std::ifstream in (entry.path() / "cmdline");
            juce::StringArray arguments;

            // Splitting on the zero byte gives one piece per argument; the final terminator ends
            // the last piece without producing an empty one.
            for (std::string piece; std::getline (in, piece, '\0');)
                arguments.add (juce::String::fromUTF8 (piece.c_str()));

            // contains matches a whole argument exactly, so a buffer name that only appears inside
            // a longer argument is not counted.
            if (arguments.contains (argument))
                ++count;
        }

        return count;
    }

    // A test peer that opens the link as the daemon does, with a heartbeat.
    std::unique_ptr<RawLinkPeer> connectAsDaemon (int port)
    {
        auto peer = RawLinkPeer::connectTo (port);

        // A failed send returns an empty pointer, so callers see the same failure as a refused
        // connection.
        if (peer != nullptr && ! peer->sendMessage ("daemon", 2))
            return {};

        return peer;
    }

    bool somethingListensOn (int port)
    {
        // The returned peer is destroyed at once, closing the probe connection.
        return RawLinkPeer::connectTo (port, 300) != nullptr;
    }
}

// A default rig names no daemon to launch, so nothing is launched, no port is opened, and with
// monitoring and the preview on, the output block is still silent.
TEST (ProcessorLaunchRule, WithoutTheDaemonNothingListensOrPlays)
{
    ProcessorRig rig;

    pumpMessagesFor (200);
    EXPECT_FALSE (rig.processor->daemonLaunched);
    EXPECT_FALSE (somethingListensOn (rig.port));

    rig.prepare();
    rig.processor->monitorCaptured = true;
    rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::playing, juce::sendNotification);
    EXPECT_EQ (rig.runBlock().getMagnitude (0, rig.blockSize), 0.0f);
    EXPECT_TRUE (rig.alertTitles.isEmpty()) << "nothing is reported at construction";
}

TEST (ProcessorLaunchRule, APortInUseMeansNoLaunch)
{
    // Port 0 lets the system pick a free port, which getListeningPort then reports to the rig.
    auto holder = RawLinkPeer::listenOn (0);
    ASSERT_NE (holder, nullptr);

    ProcessorRig rig ({ testDaemon, holder->getListeningPort(), {}, {} });

    pumpMessagesFor (200);
    EXPECT_FALSE (rig.processor->daemonLaunched);
}

// The daemon is started (with its arguments) and connects back; the processor then has a reader
// on the shared buffer.
TEST (ProcessorLaunchRule, APresentDaemonIsLaunchedAndConnects)
{
    // The buffer name carries the port, so processesWithArgument counts only the daemon started by
    // this test.
    ProcessorRig::Options options { testDaemon, RawLinkPeer::findFreePort(), {}, {} };
    options.bufferName = "qvLaunchRule" + juce::String (options.port);
    options.daemonArguments = { "--port", juce::String (options.port), "--buffer", options.bufferName };
    ProcessorRig rig (options);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return rig.processor->daemonLaunched; }, 5000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader != nullptr; }, 10000));
    EXPECT_TRUE (rig.processor->ipm->isConnected());
    // Exactly one process shows that nothing launched the daemon a second time.
    EXPECT_EQ (processesWithArgument (options.bufferName), 1) << "launched once";
}

// A window that keeps the message thread busy while it is built (seconds, on a slow start)
// must not cost the daemon: it would count our missing heartbeats from its own start and quit.
TEST (ProcessorLaunchRule, ABusyStartDoesNotLoseTheDaemon)
{
    ProcessorRig::Options options { testDaemon, RawLinkPeer::findFreePort(), {}, {} };
    options.bufferName = "qvBusyStart" + juce::String (options.port);
    options.daemonArguments = { "--port", juce::String (options.port), "--buffer", options.bufferName };
    ProcessorRig rig (options);

    // The thread sleeps without pumping messages for 8 s, so the processor can neither accept the
    // link nor answer heartbeats.
    juce::Thread::sleep (8000);   // the constructing code still runs on the message thread

    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader != nullptr; }, 10000));
    // Three more seconds of pumping show that the link survives once heartbeats flow again.
    pumpMessagesFor (3000);
    EXPECT_TRUE (rig.processor->ipm->isConnected());
    EXPECT_EQ (processesWithArgument (options.bufferName), 1);
}

// Every daemon connection gets a fresh reader, also one after a link that a malformed frame
// (a wrong magic number) ended; that loss is reported like any other.
TEST (ProcessorLink, EveryConnectionGetsAFreshReader)
{
    // The rig's actual listening port is read from rig.port, which the test peers connect to.
    ProcessorRig rig ({ shortLivedProgram, 0, {}, {} });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->daemonLaunched; }, 5000));

    auto first = connectAsDaemon (rig.port);
    ASSERT_NE (first, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader != nullptr; }, 5000));
    // The address is kept only to compare identity with the reader made for the next connection.
    const auto* firstReader = rig.processor->reader.get();

    const auto text = RawLinkPeer::body ("daemon", 2);
    // The body is the usual daemon greeting, so only the frame's magic number makes it malformed.
    ASSERT_TRUE (first->sendRaw (RawLinkPeer::frame (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), 0x0BADF00D)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! rig.processor->ipm->isConnected(); }, 5000));
    // Exactly one alert is posted, and it carries the same message as any other lost link.
    EXPECT_EQ (rig.alertMessages.joinIntoString ("|"), PluginIPM::crashedMessage);

    auto second = connectAsDaemon (rig.port);
    ASSERT_NE (second, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader.get() != firstReader; }, 5000));
    EXPECT_NE (rig.processor->reader, nullptr);
}

// Preparing the device sends the rate (5), then, with a target set, the capture request (4);
// capture reading starts 10 ms after the first request that went out.
TEST (ProcessorCaptureControl, PreparationSendsRateThenCaptureRequest)
{
    ProcessorRig rig ({ shortLivedProgram, 0, {}, {} });
    auto daemon = connectAsDaemon (rig.port);
    ASSERT_NE (daemon, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->ipm->isConnected(); }, 5000));

    rig.processor->targetPID = 4321;
    rig.processor->startUpAudioCapture();
    rig.pump (50);
    // While the device is unprepared no rate is known, so the request is held back.
    EXPECT_FALSE (rig.processor->captureEnabled.load()) << "nothing is requested before the device is prepared";

    rig.prepare (44100.0, 512);

    const auto rate = daemon->waitForMessage (5, 2000);
    ASSERT_TRUE (rate.has_value());
    EXPECT_EQ ((double) (*rate)["payload"]["sampleRate"], 44100.0);

    // readMessage takes the very next message, so the capture request must follow the rate with
    // nothing in between.
    const auto request = daemon->readMessage (2000);
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ ((int) (*request)["messageId"], 4);
    EXPECT_EQ ((int) (*request)["payload"]["PID"], 4321);
    EXPECT_EQ ((double) (*request)["payload"]["sampleRate"], 44100.0);

    EXPECT_TRUE (pumpMessagesUntil ([&] { return rig.processor->captureEnabled.load(); }, 2000));
    EXPECT_TRUE (rig.alertTitles.isEmpty());
}

// With a default rig no daemon runs, so each of the three requests posts its own alert rather than
// one shared alert.
TEST (ProcessorCaptureControl, EveryRequestWithoutTheDaemonPostsTheAlert)
{
    ProcessorRig rig;
    rig.prepare();
    rig.processor->targetPID = 99;

    for (int i = 0; i < 3; ++i)
        rig.processor->startUpAudioCapture();

    ASSERT_EQ (rig.alertTitles.joinIntoString (", "), "Error, Error, Error");
    EXPECT_EQ (rig.alertMessages[0], "Quorvantels background recorder was not able to be opened. This may mean the file is missing. "
                                     "If this problem persists, try reinstalling Quorvantel.");
    EXPECT_EQ (rig.alertButtons.joinIntoString (", "), "OK, OK, OK");
    EXPECT_FALSE (rig.processor->captureEnabled.load());
}

namespace
{
    struct DistractionCase
    {
        const char* name;
        bool warningOn, editorOpen, sound, fromBrowser, recording;
        // ticks is how many times handleDistractionCounter runs; expectedCount is
        // distractionSeconds afterwards, counting from the 10 set below.
        int ticks, expectedCount, expectedAlerts;
    };

    class DistractionCounter : public ::testing::TestWithParam<DistractionCase>
    {};
}

TEST_P (DistractionCounter, CountsOnlyUnrecordedBrowserSound)
{
    const auto c = GetParam();
    ProcessorRig rig;
    rig.processor->settingsManager->setProperty (SettingsManager::settingsSection, "distractWarning", c.warningOn);

    // The editor exists only when the case asks for it, and the unique_ptr destroys it at the end
    // of the test.
    std::unique_ptr<juce::AudioProcessorEditor> editor (c.editorOpen ? rig.processor->createEditorIfNeeded() : nullptr);
    rig.processor->soundDetected = c.sound;
    rig.processor->captureFromBrowser = c.fromBrowser;
    rig.processor->isRecording = c.recording;
    // Starting from 10 makes each outcome visible: left at 10 when not counting, 15 after five
    // counting ticks, and 0 when recording. In the warning case, 290 ticks from 10 end with one
    // alert and a count of 0.
    rig.processor->distractionSeconds = 10;

    for (int i = 0; i < c.ticks; ++i)
        rig.processor->handleDistractionCounter();

    EXPECT_EQ (rig.processor->distractionSeconds, c.expectedCount);
    EXPECT_EQ (rig.alertTitles.size(), c.expectedAlerts);

    if (c.expectedAlerts > 0)
    {
        EXPECT_EQ (rig.alertTitles[0], "Distracted Warning !");
        EXPECT_TRUE (rig.alertMessages[0].contains ("\nYou can disable this popup"));
        EXPECT_EQ (rig.alertButtons[0], "OK");
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, DistractionCounter,
                          ::testing::Values (DistractionCase { "Off", false, true, true, true, false, 5, 10, 0 },
                                             DistractionCase { "Counting", true, true, true, true, false, 5, 15, 0 },
                                             DistractionCase { "NoEditor", true, false, true, true, false, 5, 10, 0 },
                                             DistractionCase { "Silent", true, true, false, true, false, 5, 10, 0 },
                                             DistractionCase { "DesktopApp", true, true, true, false, false, 5, 10, 0 },
                                             DistractionCase { "Recording", true, true, true, true, true, 5, 0, 0 },
                                             DistractionCase { "Warns", true, true, true, true, false, 290, 0, 1 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ProcessorState, RoundTripsAndAcceptsTheTagInAnyCase)
{
    ProcessorRig rig;
    auto& processor = *rig.processor;
    // The value 1 makes the saved state differ from the 0 set before restoring, so a restored 1
    // proves the restore took effect.
    processor.apvts.getParameter ("recordAfterSound")->setValueNotifyingHost (1.0f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ProcessorState");

    processor.apvts.getParameter ("recordAfterSound")->setValueNotifyingHost (0.0f);
    // The lower-case tag checks that the tag name is matched without regard to case.
    xml->setTagName ("processorstate");
    juce::MemoryBlock lowerCase;
    juce::AudioProcessor::copyXmlToBinary (*xml, lowerCase);
    processor.setStateInformation (lowerCase.getData(), (int) lowerCase.getSize());
    EXPECT_EQ (processor.apvts.getRawParameterValue ("recordAfterSound")->load(), 1.0f);

    juce::XmlElement other ("SomethingElse");
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (other, foreign);
    processor.setStateInformation (foreign.getData(), (int) foreign.getSize());
    // Neither a foreign tag nor bytes that are not a saved state change the parameter, so it keeps
    // the 1 restored above.
    processor.setStateInformation ("garbage", 7);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("recordAfterSound")->load(), 1.0f);
}
