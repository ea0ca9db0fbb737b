/*
 * Tests the framed JSON message layer of IInterProcessManager against a raw socket peer. TestEnd
 * gives the layer a fixed sender name and a loopback connection, Recorder collects what listeners
 * are given, and two handlers log the ids they run for. The tests check the exact bytes sent, the
 * key order, which incoming frames reach handlers or listeners, and the single stderr line written
 * for a body that is not JSON. Most receive tests follow each frame under test with a well-formed
 * daemon message as a marker, so pumping until that marker arrives bounds the effects of the
 * earlier frame.
 */
#include "InterprocessManager.h"
#include "MessagePump.h"
#include "RawLinkPeer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace
{
// One end of the link with a fixed name, connected to a raw peer that plays the other end.
    class TestEnd : public IInterProcessManager
    {
    public:
        TestEnd (juce::String name, int portNumber) : IInterProcessManager (portNumber), senderName (std::move (name)) {}
        ~TestEnd() override { disconnect(); }

        // The connection has a 2000 ms time-out and goes to the loopback address on the port given
        // to the constructor, which is the raw peer's listening port.
        bool connectToSocket() override { return juce::InterprocessConnection::connectToSocket ("127.0.0.1", port, 2000); }
        juce::String getSenderName() const override { return senderName; }
        void connectionMade() override {}
        void connectionLost() override {}

    private:
        juce::String senderName;
    };

    struct Recorder : IInterProcessManager::Listener
    {
        void IPMMessageRecieved (MessageData m) override { received.push_back (std::move (m)); }
        std::vector<MessageData> received;
    };

// Standard error of this process, caught in a file while the object lives.
    class StderrCapture
    {
    public:
        // Standard error is flushed first, so that text buffered before capture does not land in
        // the file. The original descriptor 2 is kept so it can be put back later.
        StderrCapture()
        {
            std::fflush (stderr);
            saved = dup (2);
            file = std::tmpfile();
            dup2 (fileno (file), 2);
        }

        ~StderrCapture()
        {
            restore();
            std::fclose (file);
        }

        // Capture ends before reading: nothing written after this call is added to the text, and a
        // second call reads the same file again.
        juce::String text()
        {
            restore();
            std::rewind (file);
            juce::MemoryOutputStream out;
            char buffer[256];

            for (size_t n; (n = std::fread (buffer, 1, sizeof (buffer), file)) > 0;)
                out.write (buffer, n);

            return out.toString();
        }

    private:
        // Both C++ and C streams are flushed before descriptor 2 is put back, so their buffered
        // output still goes to the file. Setting saved to -1 makes later calls do nothing.
        void restore()
        {
            if (saved < 0)
                return;

            std::cerr.flush();
            std::fflush (stderr);
            dup2 (saved, 2);
            close (saved);
            saved = -1;
        }

        int saved = -1;
        std::FILE* file = nullptr;
    };

    struct MessageLayerTest : ::testing::Test
    {
        // The peer listens before the end is created, because the end connects to the peer's port
        // and the peer then has 2000 ms to accept it. Both handlers only log the id, so tests can
        // count handler runs apart from listener calls.
        void SetUp() override
        {
            peer = RawLinkPeer::listenOn();
            ASSERT_NE (peer, nullptr);
            end = std::make_unique<TestEnd> ("plugin", peer->getListeningPort());
            end->listeners.add (&recorder);
            end->handlers.insert ({ MessageID::heartbeat, [this] (const MessageData& m) { handled.push_back (m.messageId); } });
            end->handlers.insert ({ MessageID::captureStarted, [this] (const MessageData& m) { handled.push_back (m.messageId); } });
            ASSERT_TRUE (end->connectToSocket());
            ASSERT_TRUE (peer->accept (2000));
        }

        // The recorder is declared after end, so it is destroyed first. Removing it here keeps
        // end's listener list from holding a dead pointer while end disconnects.
        void TearDown() override
        {
            end->listeners.remove (&recorder);
        }

        std::unique_ptr<RawLinkPeer> peer;
        std::unique_ptr<TestEnd> end;
        Recorder recorder;
        std::vector<MessageID> handled;
    };
} // namespace

TEST_F (MessageLayerTest, HeartbeatGoesOutAsTheExactFrame)
{
    ASSERT_TRUE (end->sendMessage (MessageID::heartbeat, {}));

    // The expected body uses CRLF line ends and two-space indentation, and the empty var given as
    // payload goes out as null.
    const juce::String body ("{\r\n  \"sender\": \"plugin\",\r\n  \"messageId\": 2,\r\n  \"payload\": null\r\n}");
    const juce::uint8 header[] = { 0x2C, 0x9E, 0xB4, 0xF2, 0x41, 0x00, 0x00, 0x00 };

    const auto bytes = peer->readExactly (8 + 65, 2000);
    ASSERT_TRUE (bytes.has_value());
    EXPECT_EQ (std::memcmp (bytes->getData(), header, 8), 0);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes->getData()) + 8, 65), body);
    // A read that gets nothing within 200 ms shows the frame is exactly header plus body, with no
    // terminator or trailing bytes.
    EXPECT_FALSE (peer->readExactly (1, 200).has_value());     // no terminating zero, nothing more
}

TEST_F (MessageLayerTest, PayloadObjectsTravelInKeyOrder)
{
    auto payload = std::make_unique<juce::DynamicObject>();
    payload->setProperty ("PID", 4242);
    payload->setProperty ("sampleRate", 48000.0);
    ASSERT_TRUE (end->sendMessage (MessageID::startCaptureRequest, juce::var (payload.release())));

    const auto body = peer->readFrame (2000);
    ASSERT_TRUE (body.has_value());
    const auto text = body->toString();
    // Comparing where each key first appears checks that sender comes before messageId and
    // messageId before payload in the text that is sent.
    EXPECT_LT (text.indexOf ("\"sender\""), text.indexOf ("\"messageId\""));
    EXPECT_LT (text.indexOf ("\"messageId\""), text.indexOf ("\"payload\""));

    const auto message = juce::JSON::parse (text);
    EXPECT_EQ (message["sender"].toString(), "plugin");
    EXPECT_EQ ((int) message["messageId"], 4);
    EXPECT_EQ ((int) message["payload"]["PID"], 4242);
    EXPECT_EQ ((double) message["payload"]["sampleRate"], 48000.0);
}

TEST_F (MessageLayerTest, OnlyThePeersNamedMessagesAreActedOn)
{
    struct Case
    {
        const char* body;
        bool handler;
        bool listener;
    };
    // Each row gives a raw body and whether a handler and a listener should see it. Only heartbeat
    // and captureStarted have handlers, so the row for id 7 expecting a handler run implies id 7
    // is captureStarted. Rows with the end's own name, an empty or missing sender, a sender
    // differing only in case, id 0, a missing id or a non-object body must reach neither.
    const Case cases[] = {
        { "{\"sender\": \"daemon\", \"messageId\": 2, \"payload\": null}", true, true },
        { "{\"sender\": \"daemon\", \"messageId\": 7}", true, true },                       // payload missing: void
        { "{\"sender\": \"daemon\", \"messageId\": 6, \"payload\": null}", false, true },  // no handler: listeners only
        { "{\"sender\": \"plugin\", \"messageId\": 2, \"payload\": null}", false, false }, // its own name
        { "{\"sender\": \"\", \"messageId\": 2, \"payload\": null}", false, false },
        { "{\"messageId\": 2, \"payload\": null}", false, false },
        { "{\"sender\": \"Daemon\", \"messageId\": 2, \"payload\": null}", false, false },
        { "{\"sender\": \"daemon\", \"messageId\": 0, \"payload\": null}", false, false },
        { "{\"sender\": \"daemon\", \"payload\": null}", false, false },
        { "[\"daemon\", 2]", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        handled.clear();
        recorder.received.clear();

        ASSERT_TRUE (peer->sendRaw (RawLinkPeer::frame (juce::String (c.body))));
        // A well-formed heartbeat after each case marks where its effects end.
        ASSERT_TRUE (peer->sendMessage ("daemon", 2));
        // Waiting only for a heartbeat at the back is not enough when the case itself is a daemon
        // heartbeat. That row's message already sits at the back, so the size must also reach 2
        // before the marker is known to have arrived.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        { return ! recorder.received.empty()
              && recorder.received.back().messageId == MessageID::heartbeat
              && recorder.received.size() >= (c.listener ? 2u : 1u); }, 2000));

        // The marker heartbeat always adds one handler run and one listener call, so a case that
        // is acted on makes each count 2. Rejected cases deliver nothing, which leaves the marker
        // at the front and explains the sender check below.
        EXPECT_EQ (handled.size(), c.handler ? 2u : 1u);
        EXPECT_EQ (recorder.received.size(), c.listener ? 2u : 1u);
        EXPECT_EQ (recorder.received.front().sender, "daemon");
    }
}

TEST_F (MessageLayerTest, BodyThatIsNotJsonWritesOneErrorLine)
{
    StderrCapture captured;
    // The body stops after the messageId key, so it cannot be parsed. The id 6 message that
    // follows has no handler, but it reaches listeners and shows when the bad frame has been dealt
    // with.
    ASSERT_TRUE (peer->sendRaw (RawLinkPeer::frame (juce::String ("{\"sender\": \"daemon\", \"messageId\": "))));
    ASSERT_TRUE (peer->sendMessage ("daemon", 6));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.received.empty(); }, 2000));

    const auto lines = juce::StringArray::fromLines (captured.text().trimEnd());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("Failed to parse JSON: ")) << lines[0];
    // The line must go on past the prefix, so it carries some error text and not just the fixed
    // words.
    EXPECT_GT (lines[0].length(), juce::String ("Failed to parse JSON: ").length());
    EXPECT_EQ (recorder.received.size(), 1u);
    EXPECT_EQ (recorder.received[0].messageId, (MessageID) 6);
}

TEST_F (MessageLayerTest, PayloadArrivesAsSent)
{
    ASSERT_TRUE (peer->sendRaw (RawLinkPeer::frame (juce::String ("{\"sender\":\"daemon\",\"messageId\":12,\"payload\":{\"PID\":77}}"))));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.received.empty(); }, 2000));
    EXPECT_EQ (recorder.received[0].messageId, MessageID::swapPIDUnmuted);
    EXPECT_EQ ((int) recorder.received[0].payload["PID"], 77);
}

TEST_F (MessageLayerTest, FrameWithAnotherMagicNumberIsNotDelivered)
{
    ASSERT_TRUE (peer->sendRaw (RawLinkPeer::frame (juce::MemoryBlock ("{\"sender\":\"daemon\",\"messageId\":2}", 34), 0x12345678)));
    // Nothing is expected to arrive, so there is no marker to wait for; the loop is pumped for a
    // fixed 300 ms instead.
    pumpMessagesFor (300);
    EXPECT_TRUE (recorder.received.empty());
    EXPECT_TRUE (handled.empty());
}

TEST (MessageLayer, SendWithoutConnectionFails)
{
    // The port was found free and nothing connects, so a send on an end that never connected must
    // fail.
    TestEnd end ("daemon", RawLinkPeer::findFreePort());
    EXPECT_FALSE (end.sendMessage (MessageID::heartbeat, {}));
}
