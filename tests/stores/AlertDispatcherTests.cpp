/*
 * Checks AlertDispatcher, a bus reached through juce::SharedResourcePointer, so every test here
 * uses the same instance while a pointer lives and must remove its listeners before returning.
 * Alerts are pushed straight to the listeners registered at send time, in send order. Each
 * listener gets its own copy of the dialogue, including button callbacks. A listener may remove
 * itself inside its callback without upsetting delivery to the others.
 */
#include "AlertDispatcher.h"

#include <gtest/gtest.h>

namespace
{
    // Copies each received alert so its fields and callbacks can still be checked after sendAlert
    // returns.
    struct RecordingListener : AlertDispatcher::Listener
    {
        void alertDispatched (const AlertDialouge& alert) override { received.push_back (alert); }
        std::vector<AlertDialouge> received;
    };
}

TEST (AlertDispatcher, WithoutListenersAnAlertIsDropped)
{
    juce::SharedResourcePointer<AlertDispatcher> bus;
    // This alert is sent while no listener exists, so a listener added afterwards must see nothing
    // of it.
    bus->sendAlert (AlertDispatcher::makeErrorAlert ("nobody hears this"));

    RecordingListener late;
    bus->addListener (&late);
    EXPECT_TRUE (late.received.empty()) << "the bus keeps nothing for later listeners";
    bus->removeListener (&late);
}

TEST (AlertDispatcher, AlertsArriveInOrderEachAsItsOwnRecord)
{
    juce::SharedResourcePointer<AlertDispatcher> bus;
    RecordingListener first, second;
    bus->addListener (&first);
    bus->addListener (&second);

    int clicks = 0;
    bus->sendAlert (AlertDispatcher::makeErrorAlert ("one"));
    bus->sendAlert ({ "Title", "two", { OptionButton { "Go", OptionButton::runCallback, [&clicks] { ++clicks; } },
                                        OptionButton { "Cancel", OptionButton::closeAlert, {} } } });

    for (auto* listener : { &first, &second })
    {
        ASSERT_EQ (listener->received.size(), 2u);
        // makeErrorAlert fills in the title "Error" and a single "OK" button that only closes the
        // alert and carries no callback.
        EXPECT_EQ (listener->received[0].title, "Error");
        EXPECT_EQ (listener->received[0].message, "one");
        ASSERT_EQ (listener->received[0].options.size(), 1);
        EXPECT_EQ (listener->received[0].options[0].text, "OK");
        EXPECT_EQ (listener->received[0].options[0].clickAction, (int) OptionButton::closeAlert);
        EXPECT_FALSE (listener->received[0].options[0].callback);

        EXPECT_EQ (listener->received[1].message, "two");
        ASSERT_EQ (listener->received[1].options.size(), 2);
        EXPECT_EQ (listener->received[1].options[0].text, "Go");
        // Running the callback from each listener's copy counts one click per listener.
        listener->received[1].options[0].callback();
    }

    EXPECT_EQ (clicks, 2) << "each listener's copy carries the callback";
    bus->removeListener (&first);
    bus->removeListener (&second);
}

TEST (AlertDispatcher, AListenerMayLeaveDuringTheCall)
{
    juce::SharedResourcePointer<AlertDispatcher> bus;

    struct LeavingListener : AlertDispatcher::Listener
    {
        explicit LeavingListener (AlertDispatcher& b) : bus (b) {}
        void alertDispatched (const AlertDialouge&) override
        {
            ++calls;
            bus.removeListener (this);
        }
        AlertDispatcher& bus;
        int calls = 0;
    } leaving (*bus);

    RecordingListener staying;
    bus->addListener (&leaving);
    bus->addListener (&staying);
    bus->sendAlert (AlertDispatcher::makeErrorAlert ("first"));
    bus->sendAlert (AlertDispatcher::makeErrorAlert ("second"));

    // The leaving listener is called once: its removal inside alertDispatched holds for the second
    // alert, while the listener added after it still receives both.
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (staying.received.size(), 2u);
    bus->removeListener (&staying);
}
