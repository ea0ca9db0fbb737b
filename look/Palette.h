#pragma once

#include "Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class IconButton;
class IconTextButton;

/** Colour ids of our own. A component that sets one of these on itself overrides the matching
    palette colour for itself only (its own colour counts, never a parent's or the look's). */
enum PaletteColourIds
{
    // clang-format off
    paletteColour1Id  = 0x9000001,  ///< toggle background
    paletteColour2Id  = 0x9000002,  ///< toggle dot while on
    paletteColour3Id  = 0x9000003,  ///< toggle dot while off; start colour of an icon's gradient
    paletteColour5Id  = 0x9000005,  ///< toggle text while on
    paletteColour6Id  = 0x9000006,  ///< toggle text while off
    paletteColour7Id  = 0x9000007,  ///< list background of the sample table
    paletteColour9Id  = 0x9000009,  ///< end colour of an icon's gradient
    paletteColour17Id = 0x9000011   ///< icon button background while toggled on
    // clang-format on
};

/** The program's look-and-feel: the theme's colours, sizes and fonts as public members that
    widgets read after taking their look-and-feel as a Palette, and the drawing of every control.

    Drawing variants are chosen per component by component properties: "styleType" ("underline",
    "leaderboardItem", "filled"), "useLowerCase" and "fontHeight".
*/
class Palette : public juce::LookAndFeel_V4
{
public:
    Palette();

    juce::SharedResourcePointer<Icons> icons;

    // clang-format off
    juce::Colour backgroundColour   { 0x00000000 };
    juce::Colour backgroundColour2  { 0x00000000 };
    juce::Colour textColour         { 0xff3fffe6 };
    juce::Colour brightTextColour   { juce::Colours::white };
    juce::Colour accentColour       { 0x00000000 };
    juce::Colour accentColour2      { 0x00000000 };
    juce::Colour outlineColour      { 0x00000000 };
    juce::Colour controlColour      { juce::Colours::black.withAlpha (0.5f) };
    juce::Colour controlColour2     { juce::Colours::black.brighter (0.1f) };
    juce::Colour darkControlColour  { juce::Colours::black };
    juce::Colour popupMenuColour    { 0xff0e0f0f };

    float cornerRadius = 8.0f;
    float uiScale      = 1.0f;
    // clang-format on

    juce::Font boldFont, mainFont, mediumFont, condensedDemiBoldFont, demiBoldFont;

    /** A colour set on the component itself for this id, else the given palette colour. */
    static juce::Colour colourOr (const juce::Component&, int colourId, juce::Colour fallback);

    /** Whether the component itself (not a parent, not the look) has a colour for this id. */
    static bool hasOwnColour (const juce::Component&, int colourId);

    //==============================================================================
    virtual void drawUnderlineBox (juce::Graphics&, int width, int height, bool isButtonDown,
                                   int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&);
    virtual void drawUnderlineButton (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down);
    virtual void drawLeaderboardItemButton (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down);
    virtual void drawPlainTextButton (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down);
    virtual void drawIconButton (juce::Graphics&, IconButton&, bool highlighted, bool down);
    virtual void drawIconTextButton (juce::Graphics&, IconTextButton&, bool highlighted, bool down);
    virtual void setFontHeights();

    //==============================================================================
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

protected:
    /** The rounded combo box, filled with the box's background colour id or the given colour. */
    void drawRoundedComboBox (juce::Graphics&, int width, int height, juce::ComboBox&, juce::Colour fallback);

private:
    void drawSingleLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                 float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&);
    void drawDoubleLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                 float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&);
    void drawChevron (juce::Graphics&, int width, int height);
    void applyIconColours (IconButton&, juce::Colour ownFill, juce::Colour& start);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Palette)
};
