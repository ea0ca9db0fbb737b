#include <MessagePump.h>
#include <X11MessageLoop.h>
#include <XvfbDisplay.h>

#include <gtest/gtest.h>

// JUCE's X11 declarations, for the round trip that the message thread makes on JUCE's display;
// last, as Xlib's macros clash with names in the headers above.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Outlives JUCE's connection to it, which closes when the test program ends.
    XvfbDisplay& sharedDisplay()
    {
        static XvfbDisplay display (640, 480);
        return display;
    }

    struct ClosableWindow : public juce::DocumentWindow
    {
        ClosableWindow() : juce::DocumentWindow ("Read-ahead close", juce::Colours::darkgrey, allButtons)
        {
            setSize (320, 200);
            setVisible (true);
        }

        void closeButtonPressed() override { ++closeRequests; }

        int closeRequests = 0;
    };

    struct Deadline : private juce::Timer
    {
        explicit Deadline (int milliseconds) { startTimer (milliseconds); }
        ~Deadline() override { stopTimer(); }

        void timerCallback() override
        {
            stopTimer();
            passed = true;
        }

        bool passed = false;
    };
}

// A close request that a round trip of the message thread has read into Xlib's queue, on a
// display where nothing else happens: the socket stays empty, so only the loop's look into that
// queue can find it.
TEST (X11MessageLoop, HandlesAnEventXlibHasAlreadyReadWithNoFurtherTraffic)
{
    auto& display = sharedDisplay();
    ASSERT_TRUE (display.isRunning());

    ClosableWindow window;
    const auto shown = display.waitForWindow ("Read-ahead close", 10000);
    ASSERT_TRUE (shown.has_value());

    // The window's first exposure, paint and replies, until the display is quiet.
    pumpMessagesFor (500);

    ASSERT_TRUE (display.requestClose (*shown));

    auto* juceDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    x11.xSync (juceDisplay, False);
    ASSERT_GT (x11.xEventsQueued (juceDisplay, QueuedAlready), 0) << "the request should wait in Xlib's queue";

    const Deadline deadline (200);
    X11MessageLoop::runWhile ([&] { return window.closeRequests == 0 && ! deadline.passed; });

    EXPECT_EQ (window.closeRequests, 1);
}
