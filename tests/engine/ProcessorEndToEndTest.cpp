#include "MessagePump.h"
#include "ProcessorOnAlsaDefault.h"
#include "ProcessorRig.h"
#include "PulseServer.h"
#include "RawLinkPeer.h"
#include "SpawnedProcess.h"
#include "ToneAnalysis.h"
#include "WavTestFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The whole path with real parts: a private sound server, a process playing a 440 Hz tone, the
// real daemon capturing that process, and the processor running on a real audio device (ALSA's
// "default", which the ALSA plugin routes to the sound server). A two-second take written to a
// WAV file holds the tone at the level it was played.
TEST (ProcessorEndToEnd, ATakeOfAPlayingProcessHoldsItsTone)
{
    constexpr float playedAmplitude = 0.5f;

    PulseServer server;
    ASSERT_TRUE (server.isRunning());
    setenv ("PULSE_SERVER", server.getAddress().toRawUTF8(), 1);   // for the ALSA plugin of this process

    PulseServer::TonePlayer tone (server, 440.0, playedAmplitude);
    ASSERT_TRUE (tone.waitUntilPlaying());

    ProcessorRig::Options options { juce::File (QV_TEST_DAEMON_PATH), RawLinkPeer::findFreePort(), {}, {} };
    options.bufferName = "qvEndToEnd" + juce::String (options.port);
    options.daemonArguments = { "--port", juce::String (options.port), "--buffer", options.bufferName,
                                "--sound-server", server.getAddress() };
    ProcessorRig rig (options);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->daemonLaunched; }, 5000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader != nullptr; }, 10000)) << "the daemon connects";

    ProcessorOnAlsaDefault output (*rig.processor);
    ASSERT_TRUE (output.getError().isEmpty()) << output.getError();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->prepared.load(); }, 5000));

    rig.processor->targetPID = (int) tone.getPid();
    rig.processor->startUpAudioCapture();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->soundDetected.load(); }, 15000)) << "the tone reaches the processor";

    rig.processor->setRecording (true);
    const auto rate = rig.processor->getSampleRate();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->getRecordedLength() >= (juce::int64) (2.0 * rate); }, 10000));
    rig.processor->setRecording (false);

    const auto file = rig.home.getFolder().getChildFile ("take.wav");
    ASSERT_TRUE (rig.processor->writeToWavFile (file));

    unsetenv ("PULSE_SERVER");

    const auto wav = WavTestFile::read (file);
    ASSERT_TRUE (wav.valid);
    ASSERT_GE (wav.samples.size(), (size_t) (2.0 * rate) * 2);

    for (int channel = 0; channel < 2; ++channel)
    {
        // A loaded machine may drop a moment of the take (the player's or the server's), which
        // breaks the tone's phase across the whole take: its level is judged by tenths.
        EXPECT_NEAR (ToneAnalysis::median (ToneAnalysis::amplitudesByTenths (wav.samples, 2, channel, 440.0, rate)), playedAmplitude, 0.05)
            << "channel " << channel;
        EXPECT_NEAR (ToneAnalysis::peak (wav.samples, 2, channel), playedAmplitude, 0.05) << "channel " << channel;
        EXPECT_LT (ToneAnalysis::amplitudeAt (wav.samples, 2, channel, 1000.0, rate), 0.02) << "no other tone";
    }
}

// A local client that connects before the daemon and says nothing does not take the daemon's
// place: the real daemon that connects after it is linked, captures a playing process and its
// audio reaches the processor; the silent client is closed.
TEST (ProcessorEndToEnd, ASilentClientFirstDoesNotKeepTheDaemonOut)
{
    PulseServer server;
    ASSERT_TRUE (server.isRunning());
    PulseServer::TonePlayer tone (server, 440.0, 0.5f);
    ASSERT_TRUE (tone.waitUntilPlaying());

    // The processor listens (a stand-in program is "launched"); the test starts the daemon itself.
    ProcessorRig rig ({ juce::File ("/bin/true"), 0, {}, {} });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->daemonLaunched; }, 5000));
    rig.prepare (48000.0, 512);

    auto silent = RawLinkPeer::connectTo (rig.port);
    ASSERT_NE (silent, nullptr);
    rig.pump (300);
    ASSERT_EQ (rig.processor->reader, nullptr) << "a client that sent nothing is not the daemon";

    SpawnedProcess daemon ({ QV_TEST_DAEMON_PATH, "--port", juce::String (rig.port), "--buffer", rig.bufferName,
                             "--sound-server", server.getAddress() });
    ASSERT_TRUE (daemon.isStarted());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->reader != nullptr; }, 10000)) << "the daemon is linked";

    rig.processor->targetPID = (int) tone.getPid();
    rig.processor->startUpAudioCapture();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.processor->captureEnabled.load(); }, 5000));

    // Blocks at about the device's pace until the tone arrives through the ring.
    ASSERT_TRUE (pumpMessagesUntil ([&] { rig.runBlock(); return rig.processor->soundDetected.load(); }, 15000)) << "the daemon captures";

    EXPECT_TRUE (pumpMessagesUntil ([&] { return silent->waitForClose (10); }, 5000)) << "the silent client is closed";
    EXPECT_TRUE (daemon.isRunning());
    EXPECT_TRUE (rig.alertTitles.isEmpty());
}
