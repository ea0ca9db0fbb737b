#include "DaemonUnderTest.h"
#include "MessagePump.h"
#include "PulseProcessTap.h"
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <csignal>

/*  The daemon binary against a private sound server on which two real processes play 440 Hz
    and 1000 Hz, driven over the link by a test peer as the application drives it.
*/
namespace
{
    constexpr int rate = PulseServer::sampleRate;
    constexpr int analysisFrames = rate / 4;
    constexpr float playedLevel = 0.5f;
    constexpr int noProcess = 99999999;     // above any pid the kernel hands out

    constexpr int settleTimeoutMs = 8000;

    double level (const std::vector<float>& frames, double frequency, double sampleRate = rate)
    {
        return ToneAnalysis::amplitudeAt (frames, 2, 0, frequency, sampleRate);
    }

    bool carries (const std::vector<float>& frames, double frequency, double sampleRate = rate)
    {
        return std::abs (level (frames, frequency, sampleRate) - playedLevel) < 0.05;
    }

    bool lacks (const std::vector<float>& frames, double frequency, double sampleRate = rate)
    {
        return ! frames.empty() && level (frames, frequency, sampleRate) < 0.01;
    }

    class DaemonCaptureTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isRunning());
            ASSERT_TRUE (tone440.waitUntilPlaying());
            ASSERT_TRUE (tone1000.waitUntilPlaying());
            ASSERT_TRUE (daemon.isConnected());
        }

        /** The ring's latest quarter second once the daemon has written that much anew. */
        std::vector<float> ring (double sampleRate = rate)
        {
            const auto frames = (int) sampleRate / 4;
            return daemon.waitForFrames (frames) ? daemon.latestFrames (frames) : std::vector<float>();
        }

        std::vector<float> mainMonitor()
        {
            return server.record ("main.monitor", analysisFrames);
        }

        std::vector<PulseServer::SinkInput> streamsOf (pid_t pid) const
        {
            std::vector<PulseServer::SinkInput> found;

            for (const auto& input : server.getSinkInputs())
                if (input.processId == pid)
                    found.push_back (input);

            return found;
        }

        bool allStreamsOn (pid_t pid, const juce::String& sink) const
        {
            const auto streams = streamsOf (pid);
            return ! streams.empty()
                && std::all_of (streams.begin(), streams.end(), [&] (const auto& s) { return s.sinkName == sink; });
        }

        void startCapturing440()
        {
            ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload (tone440.getPid(), rate)));
            ASSERT_EQ (daemon.waitForReply(), 7);
            ASSERT_TRUE (carries (ring(), 440.0));
        }

        /** What a cleanly ended daemon leaves: no buffer name, no private sink, streams back. */
        void expectCleanEnd()
        {
            EXPECT_FALSE (daemon.bufferNameExists());
            EXPECT_FALSE (server.getSinkNames().contains (daemon.privateSinkName()));
            EXPECT_TRUE (allStreamsOn (tone440.getPid(), "main"));
            EXPECT_TRUE (allStreamsOn (tone1000.getPid(), "main"));
        }

        PulseServer server;
        PulseServer::TonePlayer tone440 { server, 440.0, playedLevel };
        PulseServer::TonePlayer tone1000 { server, 1000.0, playedLevel };
        DaemonUnderTest daemon { &server };
    };
}

TEST_F (DaemonCaptureTest, StartRequestCapturesOnlyThatProcessAtItsLevelAndKeepsItAudible)
{
    startCapturing440();

    const auto captured = ring();
    EXPECT_TRUE (carries (captured, 440.0)) << level (captured, 440.0);
    EXPECT_TRUE (lacks (captured, 1000.0)) << level (captured, 1000.0);

    EXPECT_TRUE (allStreamsOn (tone440.getPid(), daemon.privateSinkName()));
    EXPECT_TRUE (allStreamsOn (tone1000.getPid(), "main"));

    const auto heard = mainMonitor();
    EXPECT_TRUE (carries (heard, 440.0)) << level (heard, 440.0);
    EXPECT_TRUE (carries (heard, 1000.0)) << level (heard, 1000.0);
}

TEST_F (DaemonCaptureTest, MutedAndAudibleSwitchesDecideWhatTheUserHears)
{
    startCapturing440();

    struct Case { int messageId; bool heardByUser; };

    for (const auto c : { Case { 11, false }, Case { 12, true }, Case { 11, false } })
    {
        SCOPED_TRACE (c.messageId);
        ASSERT_TRUE (daemon.send (c.messageId, DaemonUnderTest::pidPayload (tone440.getPid())));
        EXPECT_TRUE (daemon.noReplyFor (300));

        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            const auto heard = mainMonitor();
            return carries (heard, 1000.0) && (c.heardByUser ? carries (heard, 440.0) : lacks (heard, 440.0));
        }, settleTimeoutMs));

        const auto captured = ring();
        EXPECT_TRUE (carries (captured, 440.0)) << level (captured, 440.0);
        EXPECT_TRUE (lacks (captured, 1000.0)) << level (captured, 1000.0);
    }
}

TEST_F (DaemonCaptureTest, RequestsWithoutARunningProcessLeaveTheCaptureRunning)
{
    startCapturing440();

    for (const auto pid : { 0, -5, noProcess })
    {
        SCOPED_TRACE (pid);
        ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload (pid, rate)));
        EXPECT_EQ (daemon.waitForReply(), 8);

        for (const auto swapId : { 11, 12 })
            ASSERT_TRUE (daemon.send (swapId, DaemonUnderTest::pidPayload (pid)));

        EXPECT_TRUE (daemon.noReplyFor (500));
        EXPECT_TRUE (carries (ring(), 440.0));
        EXPECT_TRUE (allStreamsOn (tone440.getPid(), daemon.privateSinkName()));
    }

    // A payload without "PID" counts as PID 0.
    ASSERT_TRUE (daemon.send (4, {}));
    EXPECT_EQ (daemon.waitForReply(), 8);
    EXPECT_TRUE (carries (ring(), 440.0));
}

TEST_F (DaemonCaptureTest, SwitchingToAnotherProcessCapturesOnlyThatOne)
{
    startCapturing440();

    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload (tone1000.getPid(), rate)));
    ASSERT_EQ (daemon.waitForReply(), 7);
    EXPECT_TRUE (daemon.noReplyFor (300));

    const auto captured = ring();
    EXPECT_TRUE (carries (captured, 1000.0)) << level (captured, 1000.0);
    EXPECT_TRUE (lacks (captured, 440.0)) << level (captured, 440.0);
    EXPECT_TRUE (allStreamsOn (tone440.getPid(), "main"));
    EXPECT_TRUE (allStreamsOn (tone1000.getPid(), daemon.privateSinkName()));
}

TEST_F (DaemonCaptureTest, StopRequestStopsTheRingAndReturnsTheStreams)
{
    ASSERT_TRUE (daemon.send (3));     // nothing runs yet: nothing happens
    startCapturing440();

    ASSERT_TRUE (daemon.send (3));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return allStreamsOn (tone440.getPid(), "main"); }, settleTimeoutMs));
    EXPECT_FALSE (server.getSinkNames().contains (daemon.privateSinkName()));
    EXPECT_FALSE (daemon.waitForFrames (1, 500));
    EXPECT_TRUE (daemon.noReplyFor (100));
}

TEST_F (DaemonCaptureTest, TheRingRunsAtTheRateLastToldOrElseAtTheSinksRate)
{
    struct Case { juce::var told; double expected; };

    // Message 5 sets the rate for the next start; a start request's own rate comes last.
    for (const auto& c : { Case { 44100.0, 44100.0 }, Case { 96000.0, 96000.0 },
                           Case { 0.0, (double) rate }, Case { 5.0e6, (double) rate }, Case { {}, (double) rate } })
    {
        SCOPED_TRACE (c.told.toString());

        auto ratePayload = std::make_unique<juce::DynamicObject>();

        if (! c.told.isVoid())
            ratePayload->setProperty ("sampleRate", c.told);

        ASSERT_TRUE (daemon.send (5, juce::var (ratePayload.release())));
        EXPECT_TRUE (daemon.noReplyFor (200));
        ASSERT_TRUE (daemon.send (12, DaemonUnderTest::pidPayload (tone440.getPid())));

        // The new capture writes at its own rate: the tone reads right only at that rate, and
        // the ring moves by that many frames a second.
        ASSERT_TRUE (daemon.waitForFrames ((int) c.expected / 2));
        EXPECT_TRUE (carries (ring (c.expected), 440.0, c.expected)) << level (ring (c.expected), 440.0, c.expected);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (daemon.waitForFrames ((int) c.expected));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        EXPECT_NEAR (seconds, 1.0, 0.3);
    }
}

TEST_F (DaemonCaptureTest, AbandonedPrivateSinksAreRemovedAtConnection)
{
    SpawnedProcess gone (juce::StringArray { "true" });
    ASSERT_TRUE (gone.waitForExit (5000).has_value());

    const auto abandoned = PulseProcessTap::privateSinkName (gone.getPid());
    ASSERT_TRUE (server.pactl ({ "load-module", "module-null-sink", "sink_name=" + abandoned }).has_value());
    ASSERT_TRUE (server.getSinkNames().contains (abandoned));

    startCapturing440();
    EXPECT_FALSE (server.getSinkNames().contains (abandoned));
}

//==============================================================================
/*  Every way the daemon can be told to end, each while it captures. */
enum class Ending { quitMessage, sigterm, sigint, lostConnection, heartbeatsStopped };

static std::string nameOf (Ending ending)
{
    constexpr const char* names[] = { "QuitMessage", "SIGTERM", "SIGINT", "LostConnection", "HeartbeatsStopped" };
    return names[(int) ending];
}

class DaemonEndingTest : public DaemonCaptureTest,
                         public ::testing::WithParamInterface<Ending>
{
};

TEST_P (DaemonEndingTest, EndsWithCodeZeroAndLeavesNothingBehind)
{
    startCapturing440();

    switch (GetParam())
    {
        case Ending::quitMessage:       ASSERT_TRUE (daemon.send (1)); break;
        case Ending::sigterm:           daemon.getProcess().sendSignal (SIGTERM); break;
        case Ending::sigint:            daemon.getProcess().sendSignal (SIGINT); break;
        case Ending::lostConnection:    daemon.closeLink(); break;
        case Ending::heartbeatsStopped: daemon.stopHeartbeats(); break;
    }

    // The watchdog needs six ticks; everything else ends the daemon at once.
    EXPECT_EQ (daemon.getProcess().waitForExit (GetParam() == Ending::heartbeatsStopped ? 12000 : 5000), 0);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P (EveryEnding, DaemonEndingTest,
                          ::testing::Values (Ending::quitMessage, Ending::sigterm, Ending::sigint,
                                             Ending::lostConnection, Ending::heartbeatsStopped),
                          [] (const auto& testInfo) { return nameOf (testInfo.param); });
