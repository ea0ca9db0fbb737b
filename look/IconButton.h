#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A button showing a vector icon. Owners give icon a path (an outline from the shared Icons)
    and its fill colour; the palette colours it with a gradient and fits it into the button,
    inset by iconInset times the button's height. */
class IconButton : public juce::TextButton
{
public:
    IconButton();
    ~IconButton() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    Palette* palette = nullptr;
    float iconInset = 0.25f;
    juce::DrawablePath icon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
