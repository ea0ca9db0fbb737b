#include "DaemonUnderTest.h"
#include "InProcessTone.h"
#include "MessagePump.h"
#include "PulseProcessTap.h"
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>

/*  The daemon binary against a private sound server (PulseAudio and PipeWire alike) on which
    two real processes play 440 Hz and 1000 Hz, driven over the link by a test peer as the
    application drives it.
*/
namespace
{
    constexpr int rate = SoundServer::sampleRate;
    constexpr int analysisFrames = rate / 4;
    constexpr float playedLevel = 0.5f;
    constexpr double playedSeconds = 150.0;     // longer than the longest test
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

    /** Clearly there, though a moment of it may be missing (a loaded machine makes the server
        drop a few milliseconds now and then). */
    bool isHeard (const std::vector<float>& frames, double frequency)
    {
        return level (frames, frequency) > 0.3;
    }

    /** For each 10 ms block of a stretch of frames, whether the tone is clearly in it. */
    std::vector<bool> blocksWith (const std::vector<float>& frames, double frequency)
    {
        constexpr size_t block = rate / 100;
        std::vector<bool> present;

        for (size_t start = 0; start + block * 2 <= frames.size(); start += block * 2)
        {
            const std::vector<float> slice (frames.begin() + (long) start, frames.begin() + (long) (start + block * 2));
            present.push_back (level (slice, frequency) > playedLevel / 2);
        }

        return present;
    }

    using Kind = SoundServer::Kind;

    Kind kindOf (Kind kind) { return kind; }
    template <typename Other>
    Kind kindOf (const std::tuple<Kind, Other>& param)
    {
        return std::get<0> (param);
    }

    /** A server of the parameter's kind, two players and the daemon; Param is the kind or a
        tuple that starts with it. */
    template <typename Param>
    class DaemonCaptureFixture : public ::testing::TestWithParam<Param>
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

        /** Waits until a quarter second of the ring carries frequency at its level and, when
            absent is given, lacks that one. A single quarter second taken at a fixed moment is
            not enough: PipeWire relinks a moved stream a moment after the move, and a loaded
            machine makes either server drop or silence some milliseconds now and then (parec on
            the same monitor loses the same frames), though the capture runs on. */
        ::testing::AssertionResult ringSettlesOn (double frequency, std::optional<double> absent = std::nullopt,
                                                  double sampleRate = rate)
        {
            std::vector<float> captured;

            if (pumpMessagesUntil ([&]
            {
                captured = ring (sampleRate);
                return carries (captured, frequency, sampleRate) && (! absent.has_value() || lacks (captured, *absent, sampleRate));
            }, settleTimeoutMs))
                return ::testing::AssertionSuccess();

            auto failure = ::testing::AssertionFailure() << "last quarter second: " << frequency << " Hz at "
                                                         << level (captured, frequency, sampleRate);

            if (absent.has_value())
                failure << ", " << *absent << " Hz at " << level (captured, *absent, sampleRate);

            return failure;
        }

        std::vector<float> mainMonitor()
        {
            return server.record ("main.monitor", analysisFrames);
        }

        juce::String sinksOf (pid_t pid) const
        {
            juce::StringArray names;

            for (const auto& input : streamsOf (pid))
                names.add (input.sinkName);

            return names.joinIntoString (", ");
        }

        juce::String captureSink() const
        {
            return daemon.captureSinkName (server);
        }

        bool hasPrivateSinks (const DaemonUnderTest& owner) const
        {
            const auto names = server.getSinkNames();
            return std::any_of (names.begin(), names.end(), [&] (const auto& name) { return owner.ownsSink (name); });
        }

        std::vector<SoundServer::SinkInput> streamsOf (pid_t pid) const
        {
            std::vector<SoundServer::SinkInput> found;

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

            ASSERT_TRUE (ringSettlesOn (440.0));
        }

        /** What a cleanly ended daemon leaves: no buffer name, no private sink, streams back. */
        void expectCleanEnd()
        {
            EXPECT_FALSE (daemon.bufferNameExists());
            EXPECT_FALSE (hasPrivateSinks (daemon));
            EXPECT_TRUE (allStreamsOn (tone440.getPid(), "main"));
            EXPECT_TRUE (allStreamsOn (tone1000.getPid(), "main"));
        }

        std::unique_ptr<SoundServer> serverOwner = SoundServer::start (kindOf (this->GetParam()));
        SoundServer& server = *serverOwner;
        SoundServer::TonePlayer tone440 { server, 440.0, playedLevel, playedSeconds };
        SoundServer::TonePlayer tone1000 { server, 1000.0, playedLevel, playedSeconds };
        DaemonUnderTest daemon { &server };
    };

    using DaemonCaptureTest = DaemonCaptureFixture<Kind>;

    std::string nameOfKind (const ::testing::TestParamInfo<Kind>& info)
    {
        return SoundServer::nameOf (info.param).toStdString();
    }
}

TEST_P (DaemonCaptureTest, StartRequestCapturesOnlyThatProcessAtItsLevelAndKeepsItAudible)
{
    startCapturing440();
    EXPECT_TRUE (ringSettlesOn (440.0, 1000.0));

    EXPECT_TRUE (allStreamsOn (tone440.getPid(), captureSink()));
    EXPECT_TRUE (allStreamsOn (tone1000.getPid(), "main"));

    std::vector<float> heard;
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        heard = mainMonitor();
        return carries (heard, 440.0) && carries (heard, 1000.0);
    }, settleTimeoutMs))
        << level (heard, 440.0) << ", " << level (heard, 1000.0);
}

TEST_P (DaemonCaptureTest, MutedAndAudibleSwitchesDecideWhatTheUserHears)
{
    startCapturing440();

    struct Case
    {
        int messageId;
        bool heardByUser;
    };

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

        EXPECT_TRUE (ringSettlesOn (440.0, 1000.0));
    }
}

TEST_P (DaemonCaptureTest, RequestsWithoutARunningProcessLeaveTheCaptureRunning)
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
        EXPECT_TRUE (ringSettlesOn (440.0));
        EXPECT_TRUE (allStreamsOn (tone440.getPid(), captureSink()));
    }

    // A payload without "PID" counts as PID 0.
    ASSERT_TRUE (daemon.send (4, {}));
    EXPECT_EQ (daemon.waitForReply(), 8);
    EXPECT_TRUE (ringSettlesOn (440.0));
}

TEST_P (DaemonCaptureTest, SwitchingToAnotherProcessCapturesOnlyThatOne)
{
    startCapturing440();

    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload (tone1000.getPid(), rate)));
    ASSERT_EQ (daemon.waitForReply(), 7);
    EXPECT_TRUE (daemon.noReplyFor (300));

    EXPECT_TRUE (ringSettlesOn (1000.0, 440.0));
    EXPECT_TRUE (allStreamsOn (tone440.getPid(), "main")) << sinksOf (tone440.getPid());
    EXPECT_TRUE (allStreamsOn (tone1000.getPid(), captureSink())) << sinksOf (tone1000.getPid());
}

TEST_P (DaemonCaptureTest, StopRequestStopsTheRingAndReturnsTheStreams)
{
    ASSERT_TRUE (daemon.send (3));     // nothing runs yet: nothing happens
    startCapturing440();

    ASSERT_TRUE (daemon.send (3));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return allStreamsOn (tone440.getPid(), "main"); }, settleTimeoutMs));
    EXPECT_FALSE (daemon.waitForFrames (1, 500));
    EXPECT_TRUE (daemon.noReplyFor (100));
}

TEST_P (DaemonCaptureTest, TheRingRunsAtTheRateLastToldOrElseAtTheSinksRate)
{
    struct Case
    {
        juce::var told;
        double expected;
    };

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
        EXPECT_TRUE (ringSettlesOn (440.0, std::nullopt, c.expected));

        // Never faster than the rate; a loaded server may lose some cycles, which only slows it.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (daemon.waitForFrames ((int) c.expected));
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        EXPECT_GT (seconds, 0.7);
        EXPECT_LT (seconds, 1.6);
    }
}

TEST_P (DaemonCaptureTest, ThirtyRestartsInARowEachCarryTheTappedToneWithinATenthOfASecond)
{
    startCapturing440();

    constexpr int messages[] = { 11, 12, 4 };
    constexpr int gapsMs[] = { 0, 40, 150, 10, 400 };
    constexpr int blocksPerTenth = 10;      // 10 ms blocks
    constexpr int checked = rate;           // the ring's first second after the request

    for (int i = 0; i < 30; ++i)
    {
        // The target changes every second restart, so restarts switch process, mode or neither.
        const auto& tapped = (i / 2) % 2 == 0 ? tone1000 : tone440;
        const auto tappedFrequency = &tapped == &tone440 ? 440.0 : 1000.0;
        const auto otherFrequency = &tapped == &tone440 ? 1000.0 : 440.0;
        const auto messageId = messages[i % 3];
        SCOPED_TRACE ("restart " + std::to_string (i) + " with message " + std::to_string (messageId)
                      + " to " + std::to_string ((int) tappedFrequency) + " Hz");

        const auto start = daemon.getWritePosition();
        ASSERT_TRUE (daemon.send (messageId, DaemonUnderTest::pidPayload (tapped.getPid(),
                                                                          messageId == 4 ? std::optional<double> (rate) : std::nullopt)));

        if (messageId == 4)
        {
            ASSERT_EQ (daemon.waitForReply(), 7);
        }

        // Judged by the ring's own frames: the tone that ran goes on until the tapped one takes
        // over, with no stretch of more than a tenth of a second carrying neither. A ring that
        // stops, or a capture that goes silent, fails.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return daemon.framesSince (start) >= checked; }, settleTimeoutMs));

        const auto frames = daemon.framesFrom (start, checked);
        const auto withTapped = blocksWith (frames, tappedFrequency);
        const auto withOther = blocksWith (frames, otherFrequency);
        const auto firstTapped = std::find (withTapped.begin(), withTapped.end(), true) - withTapped.begin();
        ASSERT_LT (firstTapped, (long) withTapped.size()) << "on " << sinksOf (tapped.getPid());

        int gap = 0, longestGap = 0;

        for (size_t b = 0; b < withTapped.size(); ++b)
        {
            gap = withTapped[b] || withOther[b] ? 0 : gap + 1;
            longestGap = std::max (longestGap, gap);
        }

        EXPECT_LE (longestGap, blocksPerTenth) << "blocks without a tone";

        // Only the tapped tone, a tenth of a second after it took over.
        const std::vector<float> afterTakeOver (frames.begin() + (firstTapped + blocksPerTenth) * (rate / 100) * 2, frames.end());
        EXPECT_TRUE (lacks (afterTakeOver, otherFrequency)) << level (afterTakeOver, otherFrequency);

        // PipeWire's session manager relinks the streams a moment after the moves.
        std::vector<float> heard;
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            heard = mainMonitor();
            return isHeard (heard, otherFrequency) && (messageId == 11 ? lacks (heard, tappedFrequency) : isHeard (heard, tappedFrequency));
        }, settleTimeoutMs))
            << level (heard, otherFrequency) << ", " << level (heard, tappedFrequency);

        juce::Thread::sleep (gapsMs[i % 5]);
    }
}

TEST_P (DaemonCaptureTest, AfterTheServerRestartsTheCaptureResumesByItself)
{
    // This test process is the tapped one: its player survives the server and plays again.
    InProcessTone ownTone (server);
    ASSERT_TRUE (ownTone.waitUntilPlaying());
    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload ((int) getpid(), rate)));
    ASSERT_EQ (daemon.waitForReply(), 7);
    ASSERT_TRUE (ringSettlesOn (InProcessTone::frequency));

    ASSERT_TRUE (server.restart());

    // The link stays and the heartbeats go on meanwhile.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (daemon.waitForMessage (2, 2500).has_value());

    EXPECT_TRUE (pumpMessagesUntil ([&] { return carries (ring(), InProcessTone::frequency); }, 20000));
    EXPECT_TRUE (daemon.getProcess().isRunning());
    EXPECT_EQ (daemon.getLogFile().loadFileAsString().indexOf ("The capture stopped"),
               daemon.getLogFile().loadFileAsString().lastIndexOf ("The capture stopped"));
    EXPECT_TRUE (daemon.getLogFile().loadFileAsString().contains ("The capture stopped"));

    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload ((int) getpid(), rate)));
    EXPECT_EQ (daemon.waitForReply(), 7);
    EXPECT_TRUE (ringSettlesOn (InProcessTone::frequency));
}

TEST_P (DaemonCaptureTest, WhatADaemonKilledWhileMutingLeftIsCleanedBeforeAnyCommand)
{
    startCapturing440();
    ASSERT_TRUE (daemon.send (11, DaemonUnderTest::pidPayload (tone440.getPid())));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lacks (mainMonitor(), 440.0); }, settleTimeoutMs));

    daemon.getProcess().sendSignal (SIGKILL);
    ASSERT_TRUE (daemon.getProcess().waitForExit (5000).has_value());

    DaemonUnderTest next (&server);
    ASSERT_TRUE (next.isConnected());

    EXPECT_TRUE (pumpMessagesUntil ([&] { return allStreamsOn (tone440.getPid(), "main") && ! hasPrivateSinks (daemon); },
                                    settleTimeoutMs));

    std::vector<float> heard;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return carries (heard = mainMonitor(), 440.0); }, settleTimeoutMs)) << level (heard, 440.0);
}

TEST_P (DaemonCaptureTest, AnotherProcessSentToAPrivateSinkIsMovedToTheUsersSink)
{
    startCapturing440();

    const auto sink = captureSink();
    ASSERT_TRUE (sink.isNotEmpty());

    SoundServer::TonePlayer intruder (server, 700.0, playedLevel, 60.0, sink);
    ASSERT_TRUE (intruder.waitUntilPlaying());

    EXPECT_TRUE (pumpMessagesUntil ([&] { return allStreamsOn (intruder.getPid(), "main"); }, settleTimeoutMs));
    EXPECT_TRUE (ringSettlesOn (440.0, 700.0));
}

TEST_P (DaemonCaptureTest, AnAudibleCaptureFollowsTheUserToANewDefaultSink)
{
    startCapturing440();
    ASSERT_TRUE (server.pactl ({ "load-module", "module-null-sink", "sink_name=other",
                                 "rate=" + juce::String (rate), "channels=2" })
                     .has_value());
    ASSERT_TRUE (server.pactl ({ "set-default-sink", "other" }).has_value());

    EXPECT_TRUE (pumpMessagesUntil ([&] { return carries (server.record ("other.monitor", analysisFrames), 440.0); },
                                    settleTimeoutMs));
    EXPECT_TRUE (ringSettlesOn (440.0));
}

//==============================================================================
/*  Every way the daemon can be told to end, each while it captures. */
enum class Ending
{
    quitMessage,
    sigterm,
    sigint,
    lostConnection,
    heartbeatsStopped
};

static std::string nameOf (Ending ending)
{
    constexpr const char* names[] = { "QuitMessage", "SIGTERM", "SIGINT", "LostConnection", "HeartbeatsStopped" };
    return names[(int) ending];
}

using DaemonEndingTest = DaemonCaptureFixture<std::tuple<Kind, Ending>>;

TEST_P (DaemonEndingTest, EndsWithCodeZeroAndLeavesNothingBehind)
{
    startCapturing440();

    switch (std::get<1> (GetParam()))
    {
        case Ending::quitMessage:       ASSERT_TRUE (daemon.send (1)); break;
        case Ending::sigterm:           daemon.getProcess().sendSignal (SIGTERM); break;
        case Ending::sigint:            daemon.getProcess().sendSignal (SIGINT); break;
        case Ending::lostConnection:    daemon.closeLink(); break;
        case Ending::heartbeatsStopped: daemon.stopHeartbeats(); break;
    }

    // The watchdog needs six ticks; everything else ends the daemon at once.
    EXPECT_EQ (daemon.getProcess().waitForExit (std::get<1> (GetParam()) == Ending::heartbeatsStopped ? 12000 : 5000), 0);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P (EveryEnding, DaemonEndingTest,
                          ::testing::Combine (::testing::Values (Kind::pulseAudio, Kind::pipeWire),
                                              ::testing::Values (Ending::quitMessage, Ending::sigterm, Ending::sigint,
                                                                 Ending::lostConnection, Ending::heartbeatsStopped)),
                          [] (const auto& test)
{
    return SoundServer::nameOf (std::get<0> (test.param)).toStdString() + "_" + nameOf (std::get<1> (test.param));
});

INSTANTIATE_TEST_SUITE_P (BothServers, DaemonCaptureTest, ::testing::Values (Kind::pulseAudio, Kind::pipeWire), nameOfKind);
