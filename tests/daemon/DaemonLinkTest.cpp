#include "DaemonUnderTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

/*  How the daemon's life follows the link: quit, heartbeats, connection loss. No sound server is
    needed for these, and a capture request without one fails cleanly.
*/
namespace
{
    double secondsUntilExit (SpawnedProcess& process, int timeoutMs)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto code = process.waitForExit (timeoutMs);
        EXPECT_EQ (code, 0);
        return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }
}

TEST (DaemonLinkTest, QuitEndsTheDaemonOnlyWhenTheApplicationSendsIt)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    ASSERT_TRUE (daemon.send (1, {}, "daemon"));
    EXPECT_FALSE (daemon.getProcess().waitForExit (1500).has_value());

    ASSERT_TRUE (daemon.send (1));
    EXPECT_LT (secondsUntilExit (daemon.getProcess(), 5000), 2.0);
    EXPECT_FALSE (daemon.bufferNameExists());
}

TEST (DaemonLinkTest, TheDaemonSendsAHeartbeatEverySecond)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    const auto start = juce::Time::getMillisecondCounter();
    int heartbeats = 0;

    while (juce::Time::getMillisecondCounter() - start < 3500)
    {
        const auto message = daemon.waitForMessage (2, 1500);
        ASSERT_TRUE (message.has_value());
        EXPECT_EQ ((*message)["sender"].toString(), "daemon");
        EXPECT_TRUE ((*message)["payload"].isVoid());
        ++heartbeats;
    }

    EXPECT_GE (heartbeats, 3);
    EXPECT_LE (heartbeats, 5);
}

TEST (DaemonLinkTest, HeartbeatsKeepTheDaemonAndTheirAbsenceEndsIt)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    EXPECT_FALSE (daemon.getProcess().waitForExit (8000).has_value());
    EXPECT_TRUE (daemon.bufferNameExists());

    // The watchdog counts from the last heartbeat, which went out up to a second before the stop.
    daemon.stopHeartbeats();
    EXPECT_EQ (daemon.getProcess().waitForExit (10000), 0);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - daemon.getLastHeartbeatTime()) / 1000.0;
    EXPECT_GT (seconds, 4.8);
    EXPECT_LT (seconds, 7.5);
    EXPECT_FALSE (daemon.bufferNameExists());
}

TEST (DaemonLinkTest, ALostConnectionEndsTheDaemon)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    daemon.closeLink();
    EXPECT_LT (secondsUntilExit (daemon.getProcess(), 5000), 2.0);
    EXPECT_FALSE (daemon.bufferNameExists());
}

TEST (DaemonLinkTest, MessagesArriveWhetherTheStreamCutsOrJoinsTheirFrames)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    // The peer's own heartbeats would land between the two halves of the quit.
    daemon.stopHeartbeats();

    const auto heartbeat = RawLinkPeer::frame (RawLinkPeer::body ("plugin", 2));
    const auto quit = RawLinkPeer::frame (RawLinkPeer::body ("plugin", 1));

    // A whole heartbeat and the first bytes of a quit in one write: only the heartbeat counts.
    juce::MemoryBlock first (heartbeat);
    first.append (quit.getData(), 5);
    ASSERT_TRUE (daemon.sendRaw (first));
    EXPECT_FALSE (daemon.getProcess().waitForExit (1000).has_value());

    ASSERT_TRUE (daemon.sendRaw (juce::MemoryBlock (static_cast<const char*> (quit.getData()) + 5, quit.getSize() - 5)));
    EXPECT_LT (secondsUntilExit (daemon.getProcess(), 5000), 2.0);
}

TEST (DaemonLinkTest, AFrameThatIsNotTheApplicationsEndsTheLinkAtOnce)
{
    const auto body = RawLinkPeer::body ("plugin", 2);

    juce::MemoryOutputStream huge;
    huge.writeInt ((int) RawLinkPeer::magic);
    huge.writeInt (0x7fffffff);     // a length no link message has

    for (const auto& bytes : { RawLinkPeer::frame (juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()), 0x12345678),
                               huge.getMemoryBlock() })
    {
        DaemonUnderTest daemon (nullptr);
        ASSERT_TRUE (daemon.isConnected());

        ASSERT_TRUE (daemon.sendRaw (bytes));
        EXPECT_LT (secondsUntilExit (daemon.getProcess(), 5000), 2.0);
        EXPECT_FALSE (daemon.bufferNameExists());
        EXPECT_TRUE (daemon.getLogFile().loadFileAsString().contains ("not the application's"));
    }
}

TEST (DaemonLinkTest, WithoutAnApplicationTheDaemonEndsAfterSixTicks)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    SpawnedProcess daemon ({ QV_DAEMON_BINARY, "--port", juce::String (RawLinkPeer::findFreePort()),
                             "--buffer", "qvDaemonAlone" + juce::String (getpid()) });
    ASSERT_TRUE (daemon.isStarted());

    // Counted from the spawn: a sanitized build starts slowly on a loaded machine.
    EXPECT_EQ (daemon.waitForExit (15000), 0);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    EXPECT_GT (seconds, 5.0);
    EXPECT_LT (seconds, 15.0);
    EXPECT_FALSE (juce::File ("/dev/shm" + SharedCaptureLayout::posixName ("qvDaemonAlone" + juce::String (getpid()))).exists());
}

TEST (DaemonLinkTest, AStartWithoutASoundServerFails)
{
    DaemonUnderTest daemon (nullptr);
    ASSERT_TRUE (daemon.isConnected());

    // This test's own process exists, so only the missing server can make the start fail.
    ASSERT_TRUE (daemon.send (4, DaemonUnderTest::pidPayload ((int) getpid(), 48000.0)));
    EXPECT_EQ (daemon.waitForReply(), 8);

    ASSERT_TRUE (daemon.send (1));
    EXPECT_EQ (daemon.getProcess().waitForExit (5000), 0);
}
