#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** The rounded strip behind a page's tab buttons. */
class PageButtonBack : public juce::Component
{
public:
    PageButtonBack();
    ~PageButtonBack() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

private:
    Palette* palette = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageButtonBack)
};
