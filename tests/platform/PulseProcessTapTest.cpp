/*
 * Runs PulseProcessTap against a private PulseServer. A tap is made for this process, an aggregate
 * device is built on the tap's UID, and an I/O procedure is registered on the device with a
 * Received as client data. The device is then started. These steps run in that order because each
 * needs the ID the previous one returned. Tests play a tone from this process, check which sink
 * its stream is on, and tear the chain down to confirm that callbacks stop and streams return. The
 * first two tests need no running server.
 */
#include "PulseProcessTap.h"
#include "InProcessTone.h"
#include "PulseServer.h"
#include "ToneAnalysis.h"

#include <gtest/gtest.h>

#include <pulse/simple.h>

#include <atomic>
#include <thread>
#include <unistd.h>

/*  The sound-server layer on its own, in this test process: the process it taps is this one,
    which opens its playback stream only after the tap is running.
*/
namespace
{
    constexpr int rate = PulseServer::sampleRate;

    /** What the I/O procedure received: a count and the latest second of frames. */
    struct Received
    {
        std::atomic<juce::int64> frames { 0 };
        // Two interleaved channels of one second at the server's rate, used as a ring indexed by
        // the running frame count modulo rate.
        std::vector<float> latest = std::vector<float> ((size_t) rate * 2, 0.0f);

        static void ioProc (const float* interleaved, int numFrames, int numChannels, void* clientData)
        {
            auto& r = *static_cast<Received*> (clientData);
            // Continues where the last callback stopped. For example, with frames at 1.5 * rate,
            // the next frame lands in slot rate / 2.
            auto position = (size_t) (r.frames.load() % rate);

            for (int i = 0; i < numFrames; ++i, position = (position + 1) % rate)
                for (int c = 0; c < 2; ++c)
                    r.latest[position * 2 + (size_t) c] = interleaved[i * numChannels + juce::jmin (c, numChannels - 1)];

            r.frames += numFrames;
        }

        bool waitFor (juce::int64 count, int timeoutMs = 8000) const
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            // Polls every 10 ms. Returns true once count frames have arrived, or false if the
            // timeout passes first.
            while (frames < count && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (10);

            return frames >= count;
        }
    };

    std::vector<juce::String> sinksOfOwnStreams (const PulseServer& server)
    {
        std::vector<juce::String> sinks;

        for (const auto& input : server.getSinkInputs())
            if (input.processId == (int) getpid())
                sinks.push_back (input.sinkName);

        return sinks;
    }

    struct StartedCapture
    {
        PulseProcessTap::ObjectID tap = 0, device = 0, ioProc = 0;
    };

    class PulseProcessTapTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (server.isRunning());
        }

        void start (bool muted)
        {
            // The muted flag travels in the tap description together with this process's object
            // ID.
            ASSERT_EQ (taps.createProcessTap ({ PulseProcessTap::translatePIDToProcessObject ((int) getpid()), muted }, capture.tap), 0)
                << taps.getLastError();
            // The device is named by the tap's UID, which also becomes the name of the sink the
            // tapped stream is moved to.
            ASSERT_EQ (taps.createAggregateDevice ({ taps.getTapUID (capture.tap), (double) rate }, capture.device), 0);
            ASSERT_EQ (taps.createIOProcID (capture.device, Received::ioProc, &received, capture.ioProc), 0);
            ASSERT_EQ (taps.startDevice (capture.device, capture.ioProc), 0) << taps.getLastError();
        }

        void expectNoMoreCallbacks()
        {
            const auto stopped = received.frames.load();
            // Any callback still running or queued after destruction would raise the count within
            // these 300 ms.
            juce::Thread::sleep (300);
            EXPECT_EQ (received.frames.load(), stopped);
        }

        PulseServer server;
        PulseProcessTap taps { server.getAddress() };
        Received received;
        StartedCapture capture;
    };
}

TEST (PulseProcessTapWithoutServerTest, OnlyRunningProcessesHaveAProcessObject)
{
    // Negative, zero, and a PID beyond any live process all map to unknownObject, while a running
    // PID maps to itself.
    for (const auto pid : { -1, 0, 99999999 })
        EXPECT_EQ (PulseProcessTap::translatePIDToProcessObject (pid), PulseProcessTap::unknownObject) << pid;

    EXPECT_EQ (PulseProcessTap::translatePIDToProcessObject ((int) getpid()), (PulseProcessTap::ObjectID) getpid());
}

TEST (PulseProcessTapWithoutServerTest, ATapFails)
{
    PulseProcessTap taps ("unix:/nonexistent/qv-no-server/native");
    PulseProcessTap::ObjectID tap = 0;

    // The address names a socket path that does not exist, so the call returns nonzero and the
    // error text mentions the sound server.
    EXPECT_NE (taps.createProcessTap ({ (PulseProcessTap::ObjectID) getpid(), false }, tap), 0);
    EXPECT_EQ (tap, PulseProcessTap::unknownObject);
    EXPECT_TRUE (taps.getLastError().contains ("sound server")) << taps.getLastError();
}

TEST_F (PulseProcessTapTest, ATapDeliversSilenceUntilTheProcessPlaysThenFollowsItsNewStream)
{
    start (true);

    // Before its first stream the process is silent, and the device keeps its pace.
    ASSERT_TRUE (received.waitFor (rate));
    EXPECT_EQ (ToneAnalysis::peak (received.latest, 2, 0), 0.0f);

    InProcessTone tone (server);
    ASSERT_TRUE (tone.waitUntilPlaying());

    const auto before = received.frames.load();
    // Two more seconds ensure that the whole one-second window in latest comes from after the tone
    // started.
    ASSERT_TRUE (received.waitFor (before + 2 * rate));
    EXPECT_NEAR (ToneAnalysis::amplitudeAt (received.latest, 2, 0, 440.0, rate), 0.5, 0.05);
    EXPECT_EQ (sinksOfOwnStreams (server), std::vector<juce::String> { taps.getTapUID (capture.tap) });

    // Muted: the sink the user listens to does not carry the tapped process.
    EXPECT_LT (ToneAnalysis::amplitudeAt (server.record ("main.monitor", rate / 4), 2, 0, 440.0, rate), 0.01);

    const auto sinkName = taps.getTapUID (capture.tap);
    EXPECT_EQ (taps.destroyProcessTap (capture.tap), 0);
    EXPECT_EQ (taps.destroyAggregateDevice (capture.device), 0);

    // No callback once the calls have returned; the stream is back where it was. The private
    // sinks stay for the next tap until the object is reset.
    expectNoMoreCallbacks();
    EXPECT_EQ (sinksOfOwnStreams (server), std::vector<juce::String> { "main" });
    EXPECT_TRUE (server.getSinkNames().contains (sinkName));

    taps.reset();
    EXPECT_FALSE (server.getSinkNames().contains (sinkName));
}

TEST_F (PulseProcessTapTest, ADeviceWhoseTapHasNoSinkFailsToStart)
{
    // Creating the device and its I/O procedure succeeds for a UID with no sink. The failure
    // surfaces only on start, and no frame is delivered.
    ASSERT_EQ (taps.createAggregateDevice ({ "NoSuchTap", (double) rate }, capture.device), 0);
    ASSERT_EQ (taps.createIOProcID (capture.device, Received::ioProc, &received, capture.ioProc), 0);
    EXPECT_NE (taps.startDevice (capture.device, capture.ioProc), 0);
    EXPECT_EQ (taps.destroyAggregateDevice (capture.device), 0);
    EXPECT_EQ (received.frames.load(), 0);
}

TEST_F (PulseProcessTapTest, OneTapAndOneDeviceAtATime)
{
    start (false);

    PulseProcessTap::ObjectID second = 0;
    // A second tap or device, while one exists, fails with alreadyExists and leaves the first one
    // running.
    EXPECT_EQ (taps.createProcessTap ({ (PulseProcessTap::ObjectID) getpid(), false }, second), PulseProcessTap::alreadyExists);
    EXPECT_EQ (taps.createAggregateDevice ({ taps.getTapUID (capture.tap), (double) rate }, second), PulseProcessTap::alreadyExists);

    // Without its tap the device goes on delivering (silence) until it is destroyed.
    EXPECT_EQ (taps.destroyProcessTap (capture.tap), 0);
    const auto frames = received.frames.load();
    // Frames keep arriving after the tap is gone, at least a tenth of a second's worth.
    EXPECT_TRUE (received.waitFor (frames + rate / 10));
    EXPECT_EQ (taps.destroyAggregateDevice (capture.device), 0);
    expectNoMoreCallbacks();
    // Destroying the same device ID a second time fails.
    EXPECT_NE (taps.destroyAggregateDevice (capture.device), 0);
}

TEST_F (PulseProcessTapTest, StreamsGoBackToTheirSinkOrToTheDefaultWhenItHasGone)
{
    for (const auto originalSinkRemains : { true, false })
    {
        SCOPED_TRACE (originalSinkRemains);
        // pactl prints the new module's index, which is trimmed later and passed to unload-module.
        const auto module = server.pactl ({ "load-module", "module-null-sink", "sink_name=other" });
        ASSERT_TRUE (module.has_value());

        InProcessTone tone (server, "other");
        ASSERT_TRUE (tone.waitUntilPlaying());
        ASSERT_EQ (sinksOfOwnStreams (server), std::vector<juce::String> { "other" });

        start (false);
        EXPECT_EQ (sinksOfOwnStreams (server), std::vector<juce::String> { taps.getTapUID (capture.tap) });

        if (! originalSinkRemains)
        {
            // With the sink removed while the stream sits on the tap, the only place the stream
            // can go back to is the default sink, main.
            ASSERT_TRUE (server.pactl ({ "unload-module", module->trim() }).has_value());
        }

        EXPECT_EQ (taps.destroyProcessTap (capture.tap), 0);
        EXPECT_EQ (taps.destroyAggregateDevice (capture.device), 0);
        EXPECT_EQ (sinksOfOwnStreams (server), std::vector<juce::String> { originalSinkRemains ? "other" : "main" });

        if (originalSinkRemains)
        {
            ASSERT_TRUE (server.pactl ({ "unload-module", module->trim() }).has_value());
        }
    }
}
