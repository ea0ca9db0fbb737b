#pragma once

#include "IconButton.h"

/** An icon square at the left with the button's text to its right. Under a palette its text and
    icon take the palette's colours, whatever the owner set before. */
class IconTextButton : public IconButton
{
public:
    IconTextButton();
    ~IconTextButton() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconTextButton)
};
