/*
 * Tests PluginIPM, the plugin side of the daemon link, which listens on a port and takes the first
 * client that sends a valid daemon frame as its link. A RawLinkPeer plays the daemon or a stray
 * client, a shared AlertDispatcher bus carries alerts, and Recorder counts connections made and
 * lost and keeps the alerts posted. Work on the plugin side runs on the message thread, so
 * blocking peer reads go through whilePumping while this thread pumps messages. The tests cover
 * heartbeats, alerts on capture failures and on link loss, refusal of extra clients, verification
 * time-outs, and the quit message sent on destruction.
 */
#include "PluginIPM.h"
#include "QuorvantelConnectionServer.h"
#include "MessagePump.h"
#include "RawLinkPeer.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace
{

    /** Runs a blocking peer read on another thread while the message loop (timers, callbacks) runs here. */
    template <typename Function>
    auto whilePumping (Function&& read)
    {
        // If the 15 s pump ends before the read does, get() still blocks until the read returns on
        // its own time-out, and it passes on any exception the read threw.
        auto result = std::async (std::launch::async, std::forward<Function> (read));
        pumpMessagesUntil ([&] { return result.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 15000);
        return result.get();
    }

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        // Gives the UTF-8 bytes without a terminating zero, for use with the frame overload that
        // takes an explicit magic number.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    struct Recorder : AlertDispatcher::Listener,
                      IInterProcessManager::Listener
    {
        void alertDispatched (const AlertDialouge& alert) override { alerts.push_back (alert); }
        void IPMConnectionMade() override { ++made; }
        void IPMConnectionLost() override { ++lost; }

        std::vector<AlertDialouge> alerts;
        int made = 0, lost = 0;
    };

    class PluginIPMTest : public ::testing::Test
    {
    protected:
        PluginIPMTest()
        {
            bus->addListener (&recorder);
            link->listeners.add (&recorder);
        }

        // Some tests reset link themselves, hence the null check. Resetting link before leaving
        // the bus means anything it posts while being destroyed still reaches a registered, live
        // recorder.
        ~PluginIPMTest() override
        {
            if (link != nullptr)
                link->listeners.remove (&recorder);

            link.reset();
            bus->removeListener (&recorder);
        }

        // A peer that speaks first as the daemon does: with its heartbeat.
        std::unique_ptr<RawLinkPeer> connectDaemon()
        {
            // madeBefore is taken before the frame is sent, so the wait below only ends when this
            // peer has caused a new connection, which also works for a second daemon. On a failed
            // connect, the null peer is returned after the failed expectation.
            auto peer = RawLinkPeer::connectTo (port);
            const auto madeBefore = recorder.made;
            EXPECT_TRUE (peer != nullptr);

            if (peer == nullptr)
                return peer;

            EXPECT_TRUE (peer->sendMessage ("daemon", 2));
            EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.made > madeBefore; }, 5000));
            return peer;
        }

        juce::SharedResourcePointer<AlertDispatcher> bus;
        Recorder recorder;
        const int port = RawLinkPeer::findFreePort();
        // Members are built in order: bus, recorder, port, then link. The port is therefore known
        // before link is constructed with it.
        std::unique_ptr<PluginIPM> link = std::make_unique<PluginIPM> (juce::File ("/nonexistent/QuorvantelDaemon"), port);
    };
}

TEST_F (PluginIPMTest, IdentityAndPlace)
{
    EXPECT_EQ (link->getSenderName(), "plugin");
    EXPECT_EQ (link->port, port);
    EXPECT_EQ (PluginIPM::getDefaultDaemonApp().getFullPathName(), "/opt/KVAudio/Quorvantel/QuorvantelDaemon");
}

TEST_F (PluginIPMTest, NothingBeforeAConnection)
{
    EXPECT_FALSE (link->sendMessage (MessageID::startCaptureRequest, {}));
    EXPECT_FALSE (link->isTimerRunning());
    // Before connectToSocket nothing listens, so a client connection attempt fails within 300 ms.
    EXPECT_EQ (RawLinkPeer::connectTo (port, 300), nullptr) << "not listening until asked";

    ASSERT_TRUE (link->connectToSocket());
    // The second instance tries to listen on the port link already holds, so its connectToSocket
    // must fail.
    PluginIPM second (juce::File(), port);
    EXPECT_FALSE (second.connectToSocket()) << "the port is taken";
}

TEST_F (PluginIPMTest, HeartbeatAfterConnection)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();
    EXPECT_TRUE (link->isTimerRunning());

    // The first one goes out with the connection, before any timer tick.
    const auto first = daemon->readFrame (100);
    ASSERT_TRUE (first.has_value());
    EXPECT_EQ (first->toString(), RawLinkPeer::body ("plugin", 2));

    // The second heartbeat comes from a timer on the message thread, so the read needs
    // whilePumping, unlike the first read, which used 100 ms without pumping.
    const auto heartbeat = whilePumping ([&] { return daemon->readFrame (3000); });
    ASSERT_TRUE (heartbeat.has_value());
    EXPECT_EQ (heartbeat->toString(), RawLinkPeer::body ("plugin", 2));

    EXPECT_TRUE (link->sendMessage (MessageID::setSampleRate, juce::JSON::parse (R"({"sampleRate": 48000.0})")));
    // waitForMessage looks for id 5, so the test relies on setSampleRate going out as messageId 5.
    const auto rate = whilePumping ([&] { return daemon->waitForMessage (5, 3000); });
    ASSERT_TRUE (rate.has_value());
    EXPECT_EQ ((double) (*rate)["payload"]["sampleRate"], 48000.0);
}

TEST_F (PluginIPMTest, CaptureFailuresPostOneAlertEach)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();

    // Only the two id 8 messages from the daemon should post alerts. Id 7 and the id 8 sent under
    // the plugin's name must post none, and the closing heartbeat is an ordinary message.
    daemon->sendMessage ("daemon", 8);
    daemon->sendMessage ("daemon", 7);
    daemon->sendMessage ("plugin", 8);  // not from the daemon: ignored
    daemon->sendMessage ("daemon", 8);
    daemon->sendMessage ("daemon", 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.alerts.size() >= 2; }, 5000));
    // The extra 200 ms of pumping gives any third, unwanted alert a chance to arrive before the
    // count is checked.
    pumpMessagesFor (200);

    ASSERT_EQ (recorder.alerts.size(), 2u);

    for (const auto& alert : recorder.alerts)
    {
        EXPECT_EQ (alert.title, "Error");
        EXPECT_EQ (alert.message, PluginIPM::attachFailedMessage);
        ASSERT_EQ (alert.options.size(), 1);
        EXPECT_EQ (alert.options[0].text, "OK");
        EXPECT_EQ (alert.options[0].clickAction, (int) OptionButton::closeAlert);
    }
}

TEST_F (PluginIPMTest, LossPostsTheCrashAlertAndANewDaemonIsAccepted)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();
    daemon->close();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.lost == 1; }, 5000));
    ASSERT_EQ (recorder.alerts.size(), 1u);
    EXPECT_EQ (recorder.alerts[0].title, "Error");
    EXPECT_EQ (recorder.alerts[0].message, PluginIPM::crashedMessage);
    EXPECT_EQ (recorder.alerts[0].options[0].text, "OK");
    // Heartbeats keep going after the loss, so a daemon that reconnects later hears them without
    // the link being set up again.
    EXPECT_TRUE (link->isTimerRunning()) << "heartbeats go on after a loss";

    auto next = connectDaemon();
    EXPECT_EQ (recorder.made, 2);
    // The second daemon hears heartbeats, and the alert count staying at 1 shows a reconnection
    // posts no alert of its own.
    EXPECT_TRUE (whilePumping ([&] { return next->waitForMessage (2, 3000); }).has_value());
    EXPECT_EQ (recorder.alerts.size(), 1u);
}

TEST_F (PluginIPMTest, SecondClientIsRefusedAndTheLiveLinkStays)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();

    auto intruder = RawLinkPeer::connectTo (port);
    ASSERT_NE (intruder, nullptr);
    // The server closes the extra client. The counters checked below show this counts as neither a
    // connection made nor one lost.
    EXPECT_TRUE (whilePumping ([&] { return intruder->waitForClose (3000); }));

    EXPECT_TRUE (whilePumping ([&] { return daemon->waitForMessage (2, 3000); }).has_value()) << "the first daemon still hears heartbeats";
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (recorder.made, 1);
    EXPECT_EQ (recorder.lost, 0);
    EXPECT_TRUE (recorder.alerts.empty());
}

TEST_F (PluginIPMTest, DestructionSendsQuitBeforeClosingAndPostsNoAlert)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();

    // The recorder is removed before link is destroyed, so any connection callbacks during
    // teardown are not counted; alerts still arrive through the bus.
    link->listeners.remove (&recorder);
    link.reset();

    // Id 1 must reach the daemon before the socket closes, and its payload must be missing, not
    // null.
    const auto quit = daemon->waitForMessage (1, 3000);
    ASSERT_TRUE (quit.has_value());
    EXPECT_EQ ((*quit)["sender"].toString(), "plugin");
    EXPECT_TRUE ((*quit)["payload"].isVoid());
    EXPECT_TRUE (daemon->waitForClose (3000));

    pumpMessagesFor (300);
    EXPECT_TRUE (recorder.alerts.empty());
    // Once destroyed, link no longer holds the port, so a new client gets no answer within 300 ms.
    EXPECT_EQ (RawLinkPeer::connectTo (port, 300), nullptr) << "the listening socket is closed";
}

// A local client that connects first and says nothing is not taken for the daemon: the daemon
// that connects after it becomes the link, and the silent one is closed after its time-out.
TEST_F (PluginIPMTest, ASilentClientIsNotTheDaemonAndIsClosed)
{
    ASSERT_TRUE (link->connectToSocket());

    auto silent = RawLinkPeer::connectTo (port);
    ASSERT_NE (silent, nullptr);
    // A connected client that sends no frame gives no connection callback, so link is still not
    // connected after 300 ms.
    pumpMessagesFor (300);
    EXPECT_EQ (recorder.made, 0) << "no frame, no link";
    EXPECT_FALSE (link->isConnected());

    auto daemon = connectDaemon();
    EXPECT_EQ (recorder.made, 1);
    EXPECT_TRUE (link->isConnected());

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (whilePumping ([&] { return silent->waitForClose (6000); }));
    // The 300 ms pumped before the daemon connected are added back, so the check is that the
    // silent client stayed open for at least 1500 ms in all, counted from when it connected.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start + 300, 1500u) << "closed by its time-out, not at once";

    EXPECT_TRUE (whilePumping ([&] { return daemon->waitForMessage (2, 3000); }).has_value()) << "the daemon hears heartbeats";
    EXPECT_EQ (recorder.made, 1);
    EXPECT_EQ (recorder.lost, 0);
    EXPECT_TRUE (recorder.alerts.empty());
}

// A daemon that spoke in time is linked even when the message thread was busy past the time-out
// and a sweep for overdue connections comes before the daemon's frame in the queue.
TEST_F (PluginIPMTest, ADaemonThatSpokeInTimeIsLinkedAfterABusyMessageThread)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = RawLinkPeer::connectTo (port);
    ASSERT_NE (daemon, nullptr);
    pumpMessagesFor (200);

    // The frame is sent halfway through the verification time-out, from another thread, while this
    // thread sleeps past that time-out without pumping. When pumping resumes, both the overdue
    // check and the frame are waiting in the queue.
    std::thread speaker ([&daemon]
    {
        juce::Thread::sleep (QuorvantelConnectionServer::verificationTimeoutMs / 2);
        daemon->sendMessage ("daemon", 2);
    });

    juce::Thread::sleep (QuorvantelConnectionServer::verificationTimeoutMs + 500);
    speaker.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.made == 1; }, 5000));
    EXPECT_TRUE (link->isConnected());
    EXPECT_TRUE (whilePumping ([&] { return daemon->waitForMessage (2, 3000); }).has_value()) << "the daemon hears heartbeats";
}

// A first frame that is not a message from the daemon closes the connection at once.
TEST_F (PluginIPMTest, AFirstFrameNotFromTheDaemonClosesTheConnection)
{
    ASSERT_TRUE (link->connectToSocket());

    // The four rejected first frames are: the plugin's own name, message id 0, a body that is not
    // JSON, and a daemon heartbeat framed with another magic number.
    const std::vector<juce::MemoryBlock> firstFrames { RawLinkPeer::frame (RawLinkPeer::body ("plugin", 2)),
                                                       RawLinkPeer::frame (RawLinkPeer::body ("daemon", 0)),
                                                       RawLinkPeer::frame (juce::String ("not json")),
                                                       RawLinkPeer::frame (bytesOf (RawLinkPeer::body ("daemon", 2)), 0x12345678) };

    for (const auto& first : firstFrames)
    {
        auto peer = RawLinkPeer::connectTo (port);
        ASSERT_NE (peer, nullptr);
        ASSERT_TRUE (peer->sendRaw (first));
        EXPECT_TRUE (whilePumping ([&] { return peer->waitForClose (5000); }));
    }

    // Every rejected client was closed without a connection callback, and a real daemon can still
    // connect afterwards.
    EXPECT_EQ (recorder.made, 0);
    EXPECT_TRUE (connectDaemon() != nullptr);
    EXPECT_EQ (recorder.made, 1);
}

// A frame with a wrong magic number ends the link like a closed socket does: the crash alert, a
// loss, and the next daemon that connects is reported as a new connection.
TEST_F (PluginIPMTest, AGarbageFrameEndsTheLinkWithTheLossAlert)
{
    ASSERT_TRUE (link->connectToSocket());
    auto daemon = connectDaemon();

    // The body is a valid daemon heartbeat, so only the magic number in the frame is wrong.
    ASSERT_TRUE (daemon->sendRaw (RawLinkPeer::frame (bytesOf (RawLinkPeer::body ("daemon", 2)), 0xDEADBEEF)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.lost == 1; }, 5000));
    ASSERT_EQ (recorder.alerts.size(), 1u);
    EXPECT_EQ (recorder.alerts[0].message, PluginIPM::crashedMessage);
    EXPECT_FALSE (link->isConnected());
    EXPECT_TRUE (whilePumping ([&] { return daemon->waitForClose (3000); })) << "the broken link is closed";

    // After the broken link is closed, a new daemon counts as a second connection and hears
    // heartbeats, and no further loss is counted.
    auto next = connectDaemon();
    EXPECT_EQ (recorder.made, 2);
    EXPECT_TRUE (whilePumping ([&] { return next->waitForMessage (2, 3000); }).has_value());
    EXPECT_EQ (recorder.lost, 1);
}
