#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>

// Every test binary runs with JUCE's message manager alive, as the programs do, and with
// SIGPIPE ignored, as both programs ignore it.
int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);

    // Without a DISPLAY, JUCE connects to ":0", which may be a desktop or another test's private
    // server. Tests that want a display make their own (XvfbDisplay), which sets DISPLAY itself.
    setenv ("DISPLAY", "qv-no-display", 1);

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
