/*
 * Paints the rounded strip behind a page's tabs in the palette's control colour, with a corner
 * radius scaled by the ui scale. Without a palette it fills itself with a fixed fallback colour.
 */
#include "PageButtonBack.h"

#include "Palette.h"

PageButtonBack::PageButtonBack() = default;
PageButtonBack::~PageButtonBack() = default;

void PageButtonBack::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}

void PageButtonBack::paint (juce::Graphics& g)
{
    if (palette == nullptr)
    {
        g.fillAll (juce::Colour (0xffffc0cb));
        return;
    }

    g.setColour (palette->controlColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 16.0f * palette->uiScale);
}
