/*
 * Tests PeriodicCallback, which calls its function every 10 ms on the message thread while the
 * function returns true. Once the function returns false the callback sleeps: isAwake turns false
 * and the calls stop. A wake from another thread restarts the calls.
 */
#include <PeriodicCallback.h>

#include <MessagePump.h>

#include <gtest/gtest.h>

#include <thread>

TEST (PeriodicCallback, SleepsOnceNothingIsPendingAndWakesFromAnyThread)
{
    std::atomic<bool> pending { true };
    std::atomic<int> calls { 0 };
    PeriodicCallback poll (10, [&]
    {
        ++calls;
        return pending.load();
    });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return calls.load() >= 3; }, 10000));

    pending = false;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! poll.isAwake(); }, 10000));
    // The count taken once asleep is the baseline: any later change means the sleeping callback
    // still ran.
    const auto asleep = calls.load();
    pumpMessagesFor (100);
    EXPECT_EQ (calls.load(), asleep);

    std::thread other ([&]
    {
        pending = true;
        poll.wake();
    });
    // Joining first means the wake has happened before the loop is pumped again.
    other.join();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.load() >= asleep + 3; }, 10000));
    EXPECT_TRUE (poll.isAwake());
}
