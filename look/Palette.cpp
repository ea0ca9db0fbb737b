/*
 * Implements the program's shared look-and-feel: one set of font and colour fields drives the
 * drawing of buttons, toggles, labels, text editors, icons, popup menus, combo boxes, horizontal
 * sliders, scroll bars and table headers. Components choose a drawing variant through their
 * styleType property (underline, leaderboardItem or filled). Most colours can be overridden per
 * component with setColour, which colourOr checks on the component itself only. Sizes mostly scale
 * with uiScale, and corners use cornerRadius, which a subclass may set in its constructor. Font
 * heights come from uiScale at the moment setFontHeights runs.
 */
#include "Palette.h"

#include "Fonts.h"
#include "IconButton.h"
#include "IconTextButton.h"
#include "KVTextButton.h"
#include "KVToggleButton.h"

namespace
{
    const juce::Identifier styleTypeId { "styleType" };
    const juce::Identifier fontHeightId { "fontHeight" };
    const juce::Identifier lowerCaseId { "useLowerCase" };

    // False when the component has no style property.
    bool hasStyle (const juce::Component& c, const char* style)
    {
        const auto* value = c.getProperties().getVarPointer (styleTypeId);
        return value != nullptr && value->toString() == style;
    }

    /** The text area of plain and list-cell buttons: a side margin of a fortieth of the width. */
    juce::Rectangle<int> buttonTextArea (const juce::Component& c)
    {
        // Example: a 200-pixel-wide button gets a 5-pixel margin, so text spans x 5 to 195. Widths
        // under 40 give no margin.
        const auto m = c.getWidth() / 40;
        return { m, 0, juce::jmax (c.getWidth() - 2 * m, 0), juce::jmax (c.getHeight(), 0) };
    }

    float proportionOf (float position, int x, int width)
    {
        // The jmax makes the span equal to the width when the width is positive, and 0 otherwise.
        // Example: position 60 on a track at x 10 that is 100 wide gives 0.5. Positions outside
        // the track clamp to 0 or 1.
        const auto span = (float) (juce::jmax (x + width, x) - x);

        // A track without width has no proportions; its thumbs sit at the start.
        if (span <= 0.0f)
            return 0.0f;

        return juce::jlimit (0.0f, 1.0f, (position - (float) x) / span);
    }
}

Palette::Palette()
{
    mainFont = Fonts::InterphasesMedium();
    boldFont = Fonts::InterphasesBold();
    mediumFont = Fonts::SupermolotMedium();
    condensedDemiBoldFont = Fonts::SupermolotCondDemiBold();
    demiBoldFont = Fonts::SupermolotDemiBold();

    // Virtual, but a base constructor only ever reaches its own version.
    setFontHeights();
}

void Palette::setFontHeights()
{
    // Heights come from uiScale as it stands when this runs, so a later change of uiScale needs
    // another call. Example: a ui scale of 1.5 gives 51 for the medium face, 33 for main and 34.5
    // for the other three.
    mediumFont.setHeight (34.0f * uiScale);
    mainFont.setHeight (22.0f * uiScale);

    for (auto* font : { &boldFont, &demiBoldFont, &condensedDemiBoldFont })
        font->setHeight (23.0f * uiScale);
}

juce::Colour Palette::colourOr (const juce::Component& c, int colourId, juce::Colour fallback)
{
    // Uses the fallback unless the colour was set on this very component; colours set on parents
    // or on the look-and-feel are ignored.
    return hasOwnColour (c, colourId) ? c.findColour (colourId) : fallback;
}

bool Palette::hasOwnColour (const juce::Component& c, int colourId)
{
    return c.isColourSpecified (colourId);
}

//==============================================================================
void Palette::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& colour,
                                    bool highlighted, bool down)
{
    // The style property chooses the variant. A style other than the two named ones draws nothing
    // here, and because drawButtonText is empty, such a button shows no text either.
    const auto* style = b.getProperties().getVarPointer (styleTypeId);

    if (style == nullptr)
        drawPlainTextButton (g, b, colour, highlighted, down);
    else if (style->toString() == "underline")
        drawUnderlineButton (g, b, colour, highlighted, down);
    else if (style->toString() == "leaderboardItem")
        drawLeaderboardItemButton (g, b, colour, highlighted, down);
}

juce::Font Palette::getTextButtonFont (juce::TextButton& b, int)
{
    // A KVTextButton's font is returned as is, even a default-constructed one.
    if (auto* kv = dynamic_cast<KVTextButton*> (&b))
        return kv->font;

    return mainFont;
}

void Palette::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
    // The background variants draw the text themselves.
}

void Palette::drawPlainTextButton (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                   bool highlighted, bool down)
{
    const auto base = colourOr (b, juce::TextButton::buttonColourId, controlColour2);
    // Disabled halves the alpha and hover then brightens it. Pressed or toggled replaces the
    // result entirely with the dark control colour.
    auto fill = b.isEnabled() ? base : base.withAlpha ((juce::uint8) 0x80);

    if (highlighted)
        fill = fill.brighter (0.2f);

    if (down || b.getToggleState())
        fill = darkControlColour;

    g.setColour (fill);
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerRadius);

    auto text = colourOr (b, juce::TextButton::textColourOffId, textColour);

    if (highlighted)
        text = text.brighter (0.4f);

    auto font = mainFont;

    // A default-constructed font stands for the main font.
    if (auto* kv = dynamic_cast<KVTextButton*> (&b); kv != nullptr && kv->font != juce::Font())
        font = kv->font;

    g.setColour (text);
    g.setFont (font);
    g.drawFittedText (b.getButtonText(), buttonTextArea (b), juce::Justification::centred, 1, 0.0f);
}

void Palette::drawUnderlineButton (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                   bool highlighted, bool down)
{
    const auto w = (float) b.getWidth();
    const auto h = (float) b.getHeight();

    // The accent line sits on the bottom edge, inset 15 ui-scaled pixels on each side. On a
    // 200-pixel button at scale 1 it runs from 15 to 185, 4 pixels thick, and it shrinks to
    // nothing on buttons narrower than 30.
    if (down || b.getToggleState())
    {
        g.setColour (accentColour);
        g.drawLine (15.0f * uiScale, h, 15.0f * uiScale + juce::jmax (w - 30.0f * uiScale, 0.0f), h, 4.0f * uiScale);
    }

    // Pressing alone draws the line but keeps the normal text colour; toggled or hovered buttons
    // get bright text.
    g.setColour (highlighted || b.getToggleState() ? brightTextColour : textColour);
    g.setFont (mainFont);
    g.drawFittedText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, 1, 0.0f);
}

void Palette::drawLeaderboardItemButton (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                         bool highlighted, bool)
{
    auto colour = colourOr (b, juce::TextButton::textColourOffId, brightTextColour);

    if (highlighted)
        colour = accentColour;

    auto font = mainFont;
    // A missing or zero fontHeight property keeps the main font's height.
    const auto height = (float) b.getProperties().getWithDefault (fontHeightId, 0.0f);

    if (height != 0.0f)
        font.setHeight (height);

    g.setColour (colour);
    g.setFont (font);
    // Left-aligned within the side margins; the pressed state changes nothing.
    g.drawFittedText (b.getButtonText(), buttonTextArea (b), juce::Justification::left, 1, 0.0f);
}

void Palette::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool highlighted, bool)
{
    const auto w = b.getWidth();
    const auto h = b.getHeight();
    // A square of side min(w, h) at the left holds the state dot, a divider sits on its right
    // edge, and the label fills the rest. Example: 120 by 30 gives m 30 and a dot at (10, 10, 10,
    // 10). The divider is at x 30 from y 3 to 27, and the text goes in (30, 0, 90, 30).
    const auto m = juce::jmin (w, h);
    const auto on = b.getToggleState();

    // Plain toggle buttons fall back to these labels.
    juce::String onText ("ON"), offText ("OFF");

    if (auto* kv = dynamic_cast<KVToggleButton*> (&b))
    {
        onText = kv->onText;
        offText = kv->offText;
    }

    // Example: a 30-pixel-high button gets an 18-pixel font; the cap of 28 applies from about 47
    // pixels up.
    g.setFont (mainFont.withHeight (juce::jmin (0.6f * (float) h, 28.0f)));

    // Each colour can be overridden per button through the palette's colour ids; otherwise palette
    // colours are used.
    g.setColour (colourOr (b, paletteColour1Id, controlColour2));
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerRadius);

    const auto t = h / 3;
    g.setColour (on ? colourOr (b, paletteColour2Id, accentColour)
                    : colourOr (b, paletteColour3Id, darkControlColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (t, t, juce::jmax (m - 2 * t, 0), juce::jmax (h - 2 * t, 0)).toFloat(), 20.0f);

    const auto d = h / 10;
    g.setColour (textColour.withAlpha ((juce::uint8) 0x33));
    g.drawLine ((float) m, (float) d, (float) m, (float) (d + juce::jmax (h - 2 * d, 0)), 2.0f);

    g.setColour (on ? colourOr (b, paletteColour5Id, accentColour) : colourOr (b, paletteColour6Id, textColour));
    g.drawFittedText (on ? onText : offText, { m, 0, w - m, h }, juce::Justification::centred, 1, 1.0f);

    // The hover outline is inset one pixel so its 2-pixel stroke stays inside the bounds.
    if (highlighted)
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (juce::Rectangle<int> (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)).toFloat(),
                                cornerRadius, 2.0f);
    }
}

void Palette::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background comes from the label's colour lookup, so the look-and-feel default applies
    // when the label sets none.
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), cornerRadius);

    // While the label is being edited, its editor shows the text, so it is not drawn here.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setFont (font);
        g.setColour (label.findColour (juce::Label::textColourId));

        auto text = label.getText();

        // Text is shown in upper case unless the useLowerCase property is true.
        if (! (bool) label.getProperties().getWithDefault (lowerCaseId, false))
            text = text.toUpperCase();

        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The number of lines allowed is how many font heights fit, with at least 1. A 50-pixel
        // area with a 22-pixel font allows 2.
        const auto lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));

        g.drawFittedText (text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    }

    if (hasStyle (label, "underline"))
    {
        // The underline sits 2 pixels above the bottom and is clamped to 0 for labels under 2
        // pixels high.
        const auto y = (float) juce::jmax (label.getHeight() - 2, 0);
        g.setColour (accentColour);
        g.drawLine (0.0f, y, (float) label.getWidth(), y, 2.0f * uiScale);
    }
}

void Palette::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Editors inside an alert window, and disabled editors, get no outline.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // Focus includes child components; a focused read-only editor keeps the plain outline.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
        // Inset one pixel so the 2-pixel stroke is not clipped at the edges.
        g.drawRoundedRectangle (juce::Rectangle<int> (1, 1, width - 2, height - 2).toFloat(), cornerRadius, 2.0f);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), cornerRadius, 1.0f);
    }
}

//==============================================================================
void Palette::applyIconColours (IconButton& b, juce::Colour ownFill, juce::Colour& start)
{
    // start is passed back so the caller can derive the hover fill from it.
    start = colourOr (b, paletteColour3Id, ownFill);
    // Without colours of its own, the gradient runs from the icon's fill to the same colour with
    // its hue turned by a tenth.
    auto end = colourOr (b, paletteColour9Id, ownFill.withRotatedHue (0.1f));

    if (! b.isEnabled())
    {
        // Disabled icons are faded at both ends of the gradient.
        start = start.withAlpha ((juce::uint8) 0x4c);
        end = end.withAlpha ((juce::uint8) 0x4c);
    }

    // The points are in the icon's own drawing space, before it is fitted to the button.
    b.icon.setFill (juce::ColourGradient (start, 0.0f, (float) b.getHeight(), end, 0.0f, 0.0f, false));
}

void Palette::drawIconButton (juce::Graphics& g, IconButton& b, bool highlighted, bool down)
{
    // The icon's fill is changed for drawing and set back to this colour at the end, so each paint
    // starts from the icon's own colour.
    const auto ownFill = b.icon.getFill().colour;
    const auto w = (float) b.getWidth();
    const auto h = (float) b.getHeight();

    // A background is drawn only for a non-transparent colour set on the button itself. It goes
    // through drawButtonBackground, so the style property still picks the variant.
    if (hasOwnColour (b, juce::TextButton::buttonColourId)
        && b.findColour (juce::TextButton::buttonColourId).getAlpha() != 0)
        drawButtonBackground (g, b, b.findColour (juce::TextButton::buttonColourId), highlighted, down);

    if (b.getToggleState())
    {
        // The toggled overlay is invisible unless the button sets its own colour for this id.
        g.setColour (colourOr (b, paletteColour17Id, juce::Colours::transparentBlack));
        g.fillRoundedRectangle (b.getLocalBounds().toFloat(), cornerRadius);
    }

    juce::Colour start;
    applyIconColours (b, ownFill, start);

    auto inset = b.iconInset;

    if (highlighted)
    {
        // Hover replaces the gradient with a flat, brighter start colour at its original alpha,
        // and enlarges the icon by shrinking the inset.
        b.icon.setFill (start.brighter (0.3f).withAlpha (start.getAlpha()));
        inset -= 0.03f;
    }

    // The inset is a fraction of the height, applied on every side. Example: height 40 and inset
    // 0.2 give 8 pixels of padding, or 6.8 when hovered.
    const auto p = h * inset;
    b.icon.drawWithin (g, { p, p, juce::jmax (w - 2.0f * p, 0.0f), juce::jmax (h - 2.0f * p, 0.0f) },
                       juce::RectanglePlacement::centred, 1.0f);

    b.icon.setFill (ownFill);
}

void Palette::drawIconTextButton (juce::Graphics& g, IconTextButton& b, bool highlighted, bool down)
{
    const auto bounds = b.getLocalBounds().toFloat();
    const auto w = (float) b.getWidth();
    const auto h = (float) b.getHeight();

    // Layers are painted in this order: button colour, the filled style on top of it, hover
    // outline, pressed accent outline, icon, then text.
    g.setColour (colourOr (b, juce::TextButton::buttonColourId, juce::Colours::transparentBlack));
    g.fillRoundedRectangle (bounds, cornerRadius);

    juce::Colour start;
    applyIconColours (b, b.icon.getFill().colour, start);

    // Hover enlarges the icon by shrinking the inset by 0.03, but keeps its colours.
    const auto inset = highlighted ? b.iconInset - 0.03f : b.iconInset;

    if (hasStyle (b, "filled"))
    {
        g.setColour (controlColour.brighter (0.05f));
        g.fillRoundedRectangle (bounds, cornerRadius);
    }

    if (highlighted)
    {
        g.setColour (textColour.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle ({ 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, cornerRadius, 2.0f);
    }

    if (down || b.getToggleState())
    {
        const auto u = uiScale;
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x80));
        // Inset by 2 ui-scaled pixels so the stroke, also 2 scaled pixels wide, stays inside.
        g.drawRoundedRectangle ({ 2.0f * u, 2.0f * u, juce::jmax (w - 4.0f * u, 0.0f), juce::jmax (h - 4.0f * u, 0.0f) },
                                cornerRadius, 2.0f * u);
    }

    // The icon is fitted into a left-hand square of side min(w, h), and the text takes the rest.
    // Example: a 200 by 40 button gives a 40-pixel icon cell and text from x 40 to 200.
    const auto s = juce::jmin (w, h);
    const auto p = h * inset;
    b.icon.drawWithin (g, { p, p, juce::jmax (s - 2.0f * p, 0.0f), juce::jmax (h - 2.0f * p, 0.0f) },
                       juce::RectanglePlacement::centred, 1.0f);

    g.setColour (highlighted || down || b.getToggleState() ? brightTextColour : textColour);
    // Text is 85 percent of the main font's height.
    g.setFont (mainFont.withHeight (0.85f * mainFont.getHeight()));
    g.drawFittedText (b.getButtonText(),
                      juce::Rectangle<float> (s, 0.0f, w - s, h).toNearestInt(),
                      juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
void Palette::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // Fills the whole graphics context, so the given width and height are not needed.
    g.fillAll (popupMenuColour.darker (0.1f));
}

void Palette::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                 bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                 const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                 const juce::Colour* colour)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        // The separator is a 1-pixel line near mid-height with 5-pixel side margins; a 9-pixel
        // item puts it at y 4.
        const auto k = juce::jmin (h, juce::roundToInt ((float) h * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (x + 5, y + k, juce::jmax (w - 10, 0), juce::jmin (h - k, 1));
        return;
    }

    // The highlight fill and the content stay one pixel inside the item.
    juce::Rectangle<int> r (x + 1, y + 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0));
    juce::Colour textColourToUse;

    if (isHighlighted && isActive)
    {
        g.setColour (accentColour.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r);
        // findColour here reads the look-and-feel's own colour table, not the menu component's.
        textColourToUse = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColourToUse = colour != nullptr ? *colour : brightTextColour;
        // Inactive items get half their alpha; the jmin keeps the result within a byte.
        const auto alpha = juce::jmin (255, juce::roundToInt (textColourToUse.getAlpha() * (isActive ? 1.0f : 0.5f)));
        textColourToUse = textColourToUse.withAlpha ((juce::uint8) alpha);
    }

    auto font = mainFont;
    // The font may be no taller than the inner height divided by 1.7; a 30-pixel item gives 28 /
    // 1.7, about 16.5 pixels.
    const auto limit = (float) r.getHeight() / 1.7f;

    if (font.getHeight() > limit)
        font.setHeight (limit);

    g.setFont (font);

    if (icon != nullptr)
    {
        // With an icon, there is a 10-pixel gap, a square cell as wide as the font limit, then 13
        // more pixels. Without an icon, only the cell's width is skipped.
        r.removeFromLeft (juce::jmin (10, r.getWidth()));
        const auto cell = r.removeFromLeft (juce::jmin (juce::roundToInt (limit), r.getWidth()));
        icon->drawWithin (g, cell.toFloat(), juce::RectanglePlacement::centred, 1.0f);
        r.removeFromLeft (juce::jmin (13, r.getWidth()));
    }
    else
    {
        r.removeFromLeft (juce::jmin (juce::roundToInt (limit), r.getWidth()));
    }

    if (isTicked)
    {
        g.setColour (accentColour);
        // A ticked item gets an accent bar along its left edge instead of a tick mark.
        g.drawLine ((float) x, (float) y, (float) x, (float) (y + h), 3.0f * uiScale);
    }

    g.setColour (textColourToUse);

    if (hasSubMenu)
    {
        // The arrow's size follows the popup menu font's ascent, not the clamped font, and it
        // takes that width from the right of the text area.
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        const auto arrow = r.removeFromRight (juce::jmin (r.getWidth(), (int) a));
        const auto xa = (float) arrow.getX();
        const auto c = (float) (r.getY() + r.getHeight() / 2);

        juce::Path path;
        path.startNewSubPath (xa, c - a / 2.0f);
        path.lineTo (xa + 0.6f * a, c);
        path.lineTo (xa, c + a / 2.0f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    // The shortcut shares the label's area, drawn right-aligned in a font three quarters the
    // height.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

//==============================================================================
void Palette::drawChevron (juce::Graphics& g, int width, int height)
{
    // Fixed in pixels from the right edge, spanning width − 27 to width − 13 around the vertical
    // centre, and not scaled by the ui scale.
    const auto c = (float) (height / 2);

    juce::Path path;
    path.startNewSubPath ((float) width - 27.0f, c - 2.0f);
    path.lineTo ((float) width - 20.0f, c + 3.0f);
    path.lineTo ((float) width - 13.0f, c - 2.0f);

    g.setColour (brightTextColour);
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void Palette::drawRoundedComboBox (juce::Graphics& g, int width, int height, juce::ComboBox& box, juce::Colour fallback)
{
    // The box's own background colour wins; otherwise the caller's fallback is used.
    g.setColour (colourOr (box, juce::ComboBox::backgroundColourId, fallback));
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), cornerRadius);
    drawChevron (g, width, height);
}

void Palette::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                            int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // Plain boxes use controlColour here; a subclass may pass another fallback.
    if (hasStyle (box, "underline"))
        drawUnderlineBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    else
        drawRoundedComboBox (g, width, height, box, controlColour);
}

void Palette::drawUnderlineBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The underline box is transparent unless it sets its own background colour.
    if (hasOwnColour (box, juce::ComboBox::backgroundColourId))
    {
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRect (0, 0, width, height);
    }

    // The line turns to the accent colour while the mouse is over the box itself, not counting its
    // children.
    g.setColour (box.isMouseOver (false) ? accentColour : textColour.withAlpha ((juce::uint8) 0x66));
    g.drawLine (0.0f, (float) height, (float) width, (float) height, 2.0f * uiScale);

    drawChevron (g, width, height);
}

juce::Font Palette::getComboBoxFont (juce::ComboBox& box)
{
    // Example: a 40-pixel box gets an 18-pixel font when underlined and 14 otherwise.
    return mainFont.withHeight ((float) box.getHeight() * (hasStyle (box, "underline") ? 0.45f : 0.35f));
}

void Palette::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (hasStyle (box, "underline"))
    {
        label.setJustificationType (juce::Justification::left);
        // Clicks go through the label to the box beneath.
        label.setInterceptsMouseClicks (false, false);
    }

    // The label leaves 30 pixels on the right, which covers the chevron drawn between width − 27
    // and width − 13.
    label.setBounds (7, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void Palette::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider)
{
    // Only the two horizontal styles the windows use are drawn.
    if (slider.getSliderStyle() == juce::Slider::LinearHorizontal)
        drawSingleLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    else if (slider.getSliderStyle() == juce::Slider::TwoValueHorizontal)
        drawDoubleLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

namespace
{
    void strokeTrack (juce::Graphics& g, float yc, float trackWidth, int height, juce::Colour colour)
    {
        juce::Path track;
        track.startNewSubPath (0.0f, yc);
        track.lineTo (trackWidth, yc);

        g.setColour (colour);
        // The stroke is a quarter of the height but at most 1 pixel. The track always starts at x
        // 0 and spans the full width it is given.
        g.strokePath (track, juce::PathStrokeType (juce::jmin (0.25f * (float) height, 1.0f),
                                                   juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void Palette::drawSingleLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto W = (float) slider.getWidth();
    const auto yc = (float) y + (float) height * 0.5f;

    strokeTrack (g, yc, W, height, controlColour2);

    // The thumb's proportion along the track is mapped onto the slider's full width, not the
    // track's.
    const auto tx = W * proportionOf (sliderPos, x, width);
    const auto D = (float) getSliderThumbRadius (slider);
    const auto s = 1.75f * D;
    const auto t = yc - 0.55f * D;

    juce::Path thumb;
    // A triangle with its base 0.55 D above the centre line and its apex at y 2 D from the
    // slider's top. Example: a thumb radius of 8 gives a 14-pixel base.
    thumb.addTriangle (tx - s / 2.0f, t, tx + s / 2.0f, t, tx, 2.0f * D);

    g.setColour (slider.isEnabled() ? accentColour : controlColour2);
    g.fillPath (thumb);
}

void Palette::drawDoubleLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                      juce::Slider& slider)
{
    const auto W = (float) slider.getWidth();
    const auto yc = (float) y + (float) height * 0.5f;

    strokeTrack (g, yc, W, height, darkControlColour);

    // The pointers are 12 pixels wide and start 12 above the centre line, clamped to the top.
    const auto top = juce::jmax (yc - 12.0f, 0.0f);
    const auto thumb = slider.isEnabled() ? accentColour : controlColour2;

    // Subtracting 6 centres each 12-pixel pointer on its value.
    drawPointer (g, W * proportionOf (minSliderPos, x, width) - 6.0f, top, 12.0f, thumb, 4);
    drawPointer (g, W * proportionOf (maxSliderPos, x, width) - 6.0f, top, 12.0f, thumb, 4);
}

juce::Label* Palette::createSliderTextBox (juce::Slider&)
{
    // Created with new; the slider that asks for it takes ownership.
    auto* label = new juce::Label();
    label->setFont (mainFont);
    label->setColour (juce::Label::textColourId, brightTextColour);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

//==============================================================================
void Palette::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                             bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    // Only the thumb is drawn; the track shows whatever lies behind the scroll bar.
    auto colour = colourOr (bar, juce::ScrollBar::thumbColourId, accentColour);

    if (isMouseOver)
        colour = colour.brighter (0.25f);

    // The thumb is inset by one pixel on each side, both across and along the bar.
    const auto thumb = isVertical
                         ? juce::Rectangle<int> (x + 1, thumbStart + 1, juce::jmax (width - 2, 0), juce::jmax (thumbSize - 2, 0))
                         : juce::Rectangle<int> (thumbStart + 1, y + 1, juce::jmax (thumbSize - 2, 0), juce::jmax (height - 2, 0));

    g.setColour (colour);
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

void Palette::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName,
                                     int, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    // Pressed columns take the full highlight colour, and hovered ones take it at 0.625 of its
    // alpha.
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (4, 0, juce::jmax (width - 8, 0), juce::jmax (height, 0));

    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        const auto forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;

        juce::Path arrow;
        // A unit triangle, pointing up for forwards and down for backwards, scaled into a strip at
        // the right whose width is half the header's height.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);

        const auto strip = area.removeFromRight (juce::jmin (height / 2, area.getWidth()));

        g.setColour (juce::Colour (0x99000000));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (strip.reduced (2).toFloat(), true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // Example: a 24-pixel header gives a 13.2-pixel font and a 12-pixel arrow strip, reduced by 2
    // on each side.
    g.setFont (mainFont.withHeight (0.55f * (float) height));
    g.drawFittedText (columnName.toUpperCase(), area, juce::Justification::centredLeft, 1);
}
