#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's own title bar: a flat dark bar with the application's name in capitals
    followed by the maker's name, and flat white minimise and close buttons. It applies to the
    window frame only; everything inside uses the program's palette. */
class CustomTitleBarLNF : public juce::LookAndFeel_V4
{
public:
    CustomTitleBarLNF();
    ~CustomTitleBarLNF() override;

    static constexpr juce::uint32 barColour = 0xff161616;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    /** A title-bar button that fills its shape, cut out dark on a light square while hovered. */
    class CustomDocumentWindowButton : public juce::Button
    {
    public:
        CustomDocumentWindowButton (const juce::String& name, juce::Colour colour,
                                    const juce::Path& normalShape, const juce::Path& toggledShape);

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        const juce::Colour colour;
        const juce::Path normalShape, toggledShape;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomDocumentWindowButton)
    };

    const juce::Font titleFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomTitleBarLNF)
};
