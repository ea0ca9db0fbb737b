#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

// Every test binary runs with JUCE's message manager alive, as the programs do, and with
// SIGPIPE ignored, as both programs ignore it.
int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
