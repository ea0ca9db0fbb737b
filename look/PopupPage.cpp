/*
 * Builds a popup's fixed parts: an opaque surface, a close button that calls closePage(), and a
 * title label. The palette is re-read on every look change and passed to both children.
 * createTitleArea cuts the title strip and a gap below it off the top of the area, both scaled to
 * the main window's height.
 */
#include "PopupPage.h"

#include "Palette.h"

PopupPage::PopupPage()
{
    setOpaque (true);

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("X");
    closeButton.onClick = [this] { closePage(); };

    addAndMakeVisible (titleLabel);
    // The label covers the whole strip, including the close button added before it, so it must let
    // clicks through to the button.
    titleLabel.setInterceptsMouseClicks (false, false);
}

PopupPage::~PopupPage() = default;

void PopupPage::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    closeButton.setLookAndFeel (palette);
    titleLabel.setLookAndFeel (palette);
}

void PopupPage::createTitleArea (juce::Rectangle<int>& area)
{
    if (! showTitleArea)
        return;

    // The title follows the main window's height: 60 pixels per 1000.
    const auto s = (double) (parentEditor != nullptr ? parentEditor->getHeight() : 1000) / 1000.0;

    const auto strip = area.removeFromTop (juce::jmin (area.getHeight(), (int) (60.0 * s)));
    titleLabel.setBounds (strip);

    // With a 750-pixel window s is 0.75, so the strip is 45 pixels high and the gap below it 15.
    // The close button is a 31-pixel square, inset by 7 from the strip's top and right.
    const auto t = strip.getHeight();
    const auto side = juce::jmin (strip.getWidth(), t);
    const auto g = t / 6;
    closeButton.setBounds (strip.getRight() - side + g, strip.getY() + g,
                           juce::jmax (side - 2 * g, 0), juce::jmax (t - 2 * g, 0));

    area.removeFromTop (juce::jmin (area.getHeight(), (int) (20.0 * s)));
}
