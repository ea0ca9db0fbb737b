// The whole capture path for the browser: a page plays a tone in the view's web process, and
// the real daemon, told the view's process id as the application tells it, captures that tone
// into the shared ring.

#include "BrowserTestSupport.h"
#include "KVWebViewer.h"

#include <DaemonUnderTest.h>
#include <MessagePump.h>
#include <ToneAnalysis.h>

#include <gtest/gtest.h>

using namespace BrowserTestSupport;

TEST (BrowserCapture, TheDaemonToldTheViewsProcessCapturesThePagesTone)
{
    ASSERT_TRUE (testDisplay().isRunning());

    TonePageScene scene;
    ASSERT_TRUE (scene.server.isRunning());

    KVWebViewer viewer;
    scene.window.addAndMakeVisible (viewer);
    viewer.setBounds (10, 10, 200, 100);
    viewer.navigate (scene.getPageUrl());

    ASSERT_TRUE (pumpMessagesUntil ([&] { return scene.isPlaying (viewer.getPID()); }, 30000));

    DaemonUnderTest daemon (&scene.server);
    ASSERT_TRUE (daemon.isConnected());
    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload (viewer.getPID(), PulseServer::sampleRate)));
    ASSERT_EQ (daemon.waitForReply(), 7);

    // A fresh capture may deliver silence for its first moments (a new sink starts slowly).
    const auto frames = PulseServer::sampleRate / 4;
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    double level = 0.0;

    while (std::abs (level - 0.5) >= 0.1 && juce::Time::getMillisecondCounter() < deadline)
    {
        pumpMessagesFor (50);

        if (daemon.waitForFrames (frames))
            level = ToneAnalysis::amplitudeAt (daemon.latestFrames (frames), 2, 0, 440.0, PulseServer::sampleRate);
    }

    EXPECT_NEAR (level, 0.5, 0.1);
}
