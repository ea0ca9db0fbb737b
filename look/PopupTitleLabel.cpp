/*
 * Paints a popup's title with the shared heading painter. It keeps the last palette it found for
 * drawing.
 */
#include "PopupTitleLabel.h"

#include "Palette.h"
#include "UnderlineTitleLabel.h"

PopupTitleLabel::PopupTitleLabel() = default;
PopupTitleLabel::~PopupTitleLabel() = default;

void PopupTitleLabel::lookAndFeelChanged()
{
    // A foreign look leaves the last palette in place.
    if (auto* p = dynamic_cast<Palette*> (&getLookAndFeel()))
        palette = p;
}

void PopupTitleLabel::paint (juce::Graphics& g)
{
    // With uiScale 1 the margin is 15, so a 300-wide label gets a 270-wide text box starting at x
    // 15, and its line ends at 285.
    const auto m = palette != nullptr ? (int) (15.0f * palette->uiScale) : 0;
    const juce::Rectangle<int> textBox (m, 0, juce::jmax (0, getWidth() - 2 * m), getHeight());

    UnderlineTitleLabel::paintTitle (g, getText(), textBox, getWidth() - m, palette);
}
