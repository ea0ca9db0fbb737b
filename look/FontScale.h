#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sizes a label's font to the label's height. */
class FontScale
{
public:
    /** Gives the label its current font at height = label height times factor; typeface, style,
        kerning and horizontal scale stay as they are. Set the font first, then scale. */
    static void scale (juce::Label& label, double factor);
};
