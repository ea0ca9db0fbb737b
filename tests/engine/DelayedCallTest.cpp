/*
 * Tests DelayedCall by pumping the message loop. Repeated requests before the delay replace the
 * pending function, so only the latest runs, and only once. A request made from inside a running
 * call is scheduled anew. Destroying the owner cancels what is pending.
 */
#include <DelayedCall.h>

#include <MessagePump.h>

#include <gtest/gtest.h>

TEST (DelayedCall, CallsOnceAfterItsDelayTheLatestFunctionAskedFor)
{
    std::vector<int> calls;
    DelayedCall call;
    call.callAfter (20, [&] { calls.push_back (1); });
    call.callAfter (20, [&] { calls.push_back (2); });

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! calls.empty(); }, 10000));
    // Pumping a further 100 ms shows the replaced first function never runs late.
    pumpMessagesFor (100);
    EXPECT_EQ (calls, std::vector<int> { 2 });

    // Asked again from inside its own call.
    call.callAfter (10, [&] { call.callAfter (10, [&] { calls.push_back (3); }); });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.size() == 2; }, 10000));
    EXPECT_EQ (calls.back(), 3);
}

TEST (DelayedCall, APendingCallGoesWithItsOwner)
{
    auto called = false;
    auto call = std::make_unique<DelayedCall>();
    call->callAfter (10, [&] { called = true; });
    // The owner is destroyed well before its 10 ms delay can run out.
    call.reset();

    pumpMessagesFor (100);
    EXPECT_FALSE (called);
}
