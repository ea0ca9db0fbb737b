/*
 * Draws the main window's frame: a flat bar with the title text, and title-bar buttons that fill
 * unit-square shapes scaled into their own bounds. The title font comes from Fonts, so
 * Fonts::create() must run before this look is built, as the application's initialise does before
 * it creates the window.
 */
#include "CustomTitleBarLNF.h"

#include <Fonts.h>

CustomTitleBarLNF::CustomTitleBarLNF()
    : titleFont (Fonts::SupermolotDemiBold())
{
}

CustomTitleBarLNF::~CustomTitleBarLNF() = default;

void CustomTitleBarLNF::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int, int titleSpaceW, const juce::Image*, bool)
{
    // A bar with zero width or zero height draws nothing.
    if (w * h == 0)
        return;

    g.fillAll (juce::Colour (barColour));

    // The bar's height only sets how much room the title gets; the title itself stays at 14.
    const juce::Font measuringFont ((float) h * 0.65f, juce::Font::bold);
    // The name alone is measured at 65% of the bar's height and capped at the room the window
    // gives the title; a 30-pixel bar measures at 19.5.
    const auto textWidth = juce::jmin ((int) std::ceil (measuringFont.getStringWidthFloat (window.getName())), titleSpaceW);

    g.setColour (window.findColour (juce::DocumentWindow::textColourId));
    g.setFont (titleFont);
    // Four times that width leaves room for the appended suffix; text that still overflows is cut
    // with an ellipsis.
    g.drawText (window.getName().toUpperCase() + " | KVAUDIO", 10, 0, 4 * textWidth, h,
                juce::Justification::centredLeft, true);
}

juce::Button* CustomTitleBarLNF::createDocumentWindowButton (int buttonType)
{
    constexpr auto thickness = 0.15f;
    juce::Path shape;

    // Shapes are drawn in a unit square with strokes 0.15 thick; any other button type returns
    // null.
    switch (buttonType)
    {
        case juce::DocumentWindow::minimiseButton:
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
            return new CustomDocumentWindowButton ("minimise", juce::Colour (0xfffdfdfd), shape, shape);

        case juce::DocumentWindow::closeButton:
            shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
            shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
            return new CustomDocumentWindowButton ("close", juce::Colour (0xfffdfdfd), shape, shape);

        case juce::DocumentWindow::maximiseButton:
        {
            shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, thickness);
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);

            // The full-screen glyph uses its own units and a 30-wide stroke; paintButton scales it
            // to fit, so only its proportions matter.
            juce::Path fullScreenShape;
            fullScreenShape.startNewSubPath (45.0f, 100.0f);
            fullScreenShape.lineTo (0.0f, 100.0f);
            fullScreenShape.lineTo (0.0f, 0.0f);
            fullScreenShape.lineTo (100.0f, 0.0f);
            fullScreenShape.lineTo (100.0f, 45.0f);
            fullScreenShape.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
            juce::PathStrokeType (30.0f).createStrokedPath (fullScreenShape, fullScreenShape);

            return new CustomDocumentWindowButton ("maximise", juce::Colour (0xff0a830a), shape, fullScreenShape);
        }

        default:
            return nullptr;
    }
}

CustomTitleBarLNF::CustomDocumentWindowButton::CustomDocumentWindowButton (const juce::String& name, juce::Colour c,
                                                                           const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

void CustomTitleBarLNF::CustomDocumentWindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A disabled or pressed button draws its glyph at alpha 0x99.
    auto glyph = (! isEnabled() || down) ? colour.withAlpha ((juce::uint8) 0x99) : colour;

    if (highlighted)
    {
        // While hovered, the glyph is drawn in the bar colour on a half-opaque fill, so it shows
        // cut out.
        g.fillAll (colour.withAlpha ((juce::uint8) 0x80));
        glyph = juce::Colour (barColour);
    }

    const auto h = (float) getHeight();
    // A height-sized square at the centre, shrunk by 0.3h per side: a 30-pixel button gets a 12 by
    // 12 glyph.
    const auto square = juce::Rectangle<float> (h, h).withCentre (getLocalBounds().toFloat().getCentre()).reduced (0.3f * h);
    const auto& shape = getToggleState() ? toggledShape : normalShape;

    g.setColour (glyph);
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}
