#include <XvfbDisplay.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
    /** The screen size of the server that answers under the display's name. */
    juce::Rectangle<int> screenBehindName (const XvfbDisplay& display)
    {
        auto* connection = XOpenDisplay (display.getName().toRawUTF8());

        if (connection == nullptr)
            return {};

        const juce::Rectangle<int> screen (DisplayWidth (connection, DefaultScreen (connection)),
                                           DisplayHeight (connection, DefaultScreen (connection)));
        XCloseDisplay (connection);
        return screen;
    }
}

TEST (XvfbDisplay, DisplaysMadeTogetherAreEachTheirOwnServer)
{
    // Different screen sizes tell the servers apart: a display whose name reached another
    // test's server would show that server's screen.
    XvfbDisplay small (640, 480), large (800, 600);
    ASSERT_TRUE (small.isRunning());
    ASSERT_TRUE (large.isRunning());
    EXPECT_NE (small.getName(), large.getName());
    EXPECT_EQ (juce::String (std::getenv ("DISPLAY")), large.getName());

    for (auto* display : { &small, &large })
    {
        EXPECT_EQ (screenBehindName (*display), display->getScreenBounds());
        EXPECT_EQ (display->capture().getBounds(), display->getScreenBounds());
    }

    EXPECT_FALSE (small.waitForWindow ("Quorvantel", 100).has_value());
}
