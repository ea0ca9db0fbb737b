/*
 * Paints section headings. A static painter lays the text out in capitals inside a box and draws
 * two lines under it. The label's own paint just calls the painter with its full bounds.
 */
#include "UnderlineTitleLabel.h"

#include "Palette.h"

UnderlineTitleLabel::UnderlineTitleLabel() = default;
UnderlineTitleLabel::~UnderlineTitleLabel() = default;

void UnderlineTitleLabel::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}

bool UnderlineTitleLabel::paintTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> textBox,
                                      int lineEndX, const Palette* palette)
{
    if (palette == nullptr)
    {
        // Without a palette there are no fonts or colours to use, so the whole area is filled with
        // one fixed colour and nothing else is drawn.
        g.fillAll (juce::Colour (0xffffc0cb));
        return false;
    }

    const auto h = (float) textBox.getHeight();
    const auto x = (float) textBox.getX();

    juce::GlyphArrangement glyphs;
    // The text is first laid out on one unbounded line so it never wraps, then justified into the
    // box. The font is 65% of the box's height.
    glyphs.addJustifiedText (palette->mainFont.withHeight (0.65f * h), text.toUpperCase(), 0.0f, 0.0f,
                             std::numeric_limits<float>::max(), juce::Justification::left);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) textBox.getX(), (float) textBox.getY(),
                          (float) textBox.getWidth(), h, juce::Justification::left);

    g.setColour (palette->brightTextColour);
    glyphs.draw (g);

    g.setColour (palette->textColour.withAlpha ((juce::uint8) 0x33));
    // Both lines sit at y equal to the box's height. That is the box's bottom edge for the boxes
    // both paint paths pass, which start at y 0.
    g.drawLine (x, h, (float) lineEndX, h, 2.0f * palette->uiScale);

    // The accent line ends at the right edge of the drawn glyphs. With empty text it starts and
    // ends at x, so it has no length.
    const auto textEnd = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getRight() : x;

    g.setColour (palette->accentColour);
    g.drawLine (x, h, textEnd, h, 3.0f * palette->uiScale);
    return true;
}

void UnderlineTitleLabel::paint (juce::Graphics& g)
{
    paintTitle (g, getText(), getLocalBounds(), getWidth(), palette);
}
