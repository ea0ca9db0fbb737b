#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A filled strip used as a separator line, in its own colour (black when unset). */
class Divider : public juce::Component
{
public:
    enum ColourIds
    {
        // The id's bit pattern is 0x99000000; written as a negative int so it fits the type JUCE keys colours by.
        backgroundColourId = -0x67000000
    };

    Divider();
    ~Divider() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Divider)
};
