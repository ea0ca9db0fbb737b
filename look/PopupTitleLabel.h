#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A popup's title: drawn like an underlined section heading, inset by a margin on each side. */
class PopupTitleLabel : public juce::Label
{
public:
    PopupTitleLabel();
    ~PopupTitleLabel() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

private:
    Palette* palette = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupTitleLabel)
};
