/*
 * Draws an icon-and-text button through the palette it last found in its look-and-feel.
 */
#include "IconTextButton.h"

#include "Palette.h"

IconTextButton::IconTextButton() = default;
IconTextButton::~IconTextButton() = default;

void IconTextButton::lookAndFeelChanged()
{
    auto* p = dynamic_cast<Palette*> (&getLookAndFeel());

    // Under a look that is not a palette, the button keeps its last palette and its colours.
    if (p == nullptr)
        return;

    palette = p;
    // On and off share one text colour, so toggling leaves the text unchanged.
    setColour (juce::TextButton::textColourOnId, p->brightTextColour);
    setColour (juce::TextButton::textColourOffId, p->brightTextColour);
    setColour (paletteColour3Id, p->accentColour);
    setColour (paletteColour9Id, p->accentColour);
}

void IconTextButton::paint (juce::Graphics& g)
{
    // Without a palette nothing is drawn.
    if (palette != nullptr)
        palette->drawIconTextButton (g, *this, isOver(), isDown());
}
