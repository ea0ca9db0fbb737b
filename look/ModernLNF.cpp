/*
 * Sets the dark theme's colours, outline and corner radius over the palette defaults. It also
 * changes combo box drawing so that plain boxes use the second control colour instead of the
 * first.
 */
#include "ModernLNF.h"

ModernLNF::ModernLNF()
{
    backgroundColour = juce::Colour (0xff101010);
    backgroundColour2 = juce::Colour (0xff1a1a1a);
    textColour = juce::Colour (0xffb6b6b6);
    brightTextColour = juce::Colour (0xffefefef);
    controlColour = juce::Colour (0xff222222);
    controlColour2 = juce::Colour (0xff2c2c2c);
    darkControlColour = juce::Colour (0xff0f0f0f);
    accentColour = juce::Colour (0xfcffcb39);
    accentColour2 = juce::Colour (0xfcffcb39);
    // A white outline at low alpha, so it only lightens what lies beneath.
    outlineColour = juce::Colours::white.withAlpha ((juce::uint8) 0x0d);
    cornerRadius = 8.0f;

    // The main text face is sized without the ui scale here, unlike the others.
    mainFont.setHeight (22.0f);
}

void ModernLNF::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                              int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // Reads the style property directly; any value other than underline, or no value, gets the
    // rounded box.
    if (box.getProperties()["styleType"].toString() == "underline")
        drawUnderlineBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    else
        drawRoundedComboBox (g, width, height, box, controlColour2);
}
