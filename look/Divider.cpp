#include "Divider.h"

#include "Palette.h"

Divider::Divider() = default;
Divider::~Divider() = default;

void Divider::paint (juce::Graphics& g)
{
    // Only the divider's own colour counts; parents do not lend theirs.
    g.fillAll (Palette::colourOr (*this, backgroundColourId, juce::Colours::black));
}
