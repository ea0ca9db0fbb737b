#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A section heading: the text in capitals over a faint full-width line, with an accent
    underline exactly as long as the text. */
class UnderlineTitleLabel : public juce::Label
{
public:
    UnderlineTitleLabel();
    ~UnderlineTitleLabel() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    /** Draws a heading in the given box and underlines it from the box's left to its right;
        shared with the popup title. Returns false when there is no palette to draw with. */
    static bool paintTitle (juce::Graphics&, const juce::String& text, juce::Rectangle<int> textBox,
                            int lineEndX, const Palette*);

private:
    Palette* palette = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnderlineTitleLabel)
};
