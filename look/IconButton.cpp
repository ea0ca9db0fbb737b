#include "IconButton.h"

#include "Palette.h"

IconButton::IconButton() = default;
IconButton::~IconButton() = default;

void IconButton::lookAndFeelChanged()
{
    // A button moved under a foreign look keeps drawing with the last palette it had.
    if (auto* p = dynamic_cast<Palette*> (&getLookAndFeel()))
        palette = p;
}

void IconButton::paint (juce::Graphics& g)
{
    if (palette == nullptr)
    {
        g.fillAll (juce::Colour (0xffff69b4));
        return;
    }

    palette->drawIconButton (g, *this, isOver(), isDown());
}

void IconButton::resized()
{
}
