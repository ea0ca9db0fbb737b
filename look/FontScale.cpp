/*
 * Resizes a label's current font to a fraction of the label's height.
 */
#include "FontScale.h"

void FontScale::scale (juce::Label& label, double factor)
{
    auto font = label.getFont();
    // Height 40 with factor 0.5 gives a 20-pixel font.
    font.setHeight ((float) ((double) label.getHeight() * factor));
    label.setFont (font);
}
