/*
 * Checks the ModernLNF palette values, the base Palette defaults and the colourOr lookup. It also
 * checks how drawButtonBackground, toggles, labels, text editor outlines and icon buttons paint in
 * each state. Drawing goes through Probe's helpers, which render a callback or a component into an
 * image and compare pixels with a tolerance. Tests that attach lnf to a component detach it again
 * before the local ModernLNF goes out of scope.
 */
#include "Probe.h"

#include <IconButton.h>
#include <IconTextButton.h>
#include <KVTextButton.h>
#include <KVToggleButton.h>
#include <ModernLNF.h>

using probe::near;

namespace
{
    // Reference colours for the drawing tests below; the first test checks the live palette
    // against the same numbers.
    const juce::Colour accent (0xfcffcb39), text (0xffb6b6b6), bright (0xffefefef),
        control2 (0xff2c2c2c), dark (0xff0f0f0f);
}

TEST (Palette, LiveValuesAfterTheThemeIsBuilt)
{
    ModernLNF lnf;

    struct Case
    {
        juce::Colour actual;
        juce::uint32 expected;
        const char* name;
    };
    // accentColour2 is expected to equal accentColour.
    const Case cases[] = {
        { lnf.backgroundColour, 0xff101010, "background" },
        { lnf.backgroundColour2, 0xff1a1a1a, "background 2" },
        { lnf.textColour, 0xffb6b6b6, "text" },
        { lnf.brightTextColour, 0xffefefef, "bright text" },
        { lnf.accentColour, 0xfcffcb39, "accent" },
        { lnf.accentColour2, 0xfcffcb39, "accent 2" },
        { lnf.outlineColour, 0x0dffffff, "outline" },
        { lnf.controlColour, 0xff222222, "control" },
        { lnf.controlColour2, 0xff2c2c2c, "control 2" },
        { lnf.darkControlColour, 0xff0f0f0f, "dark control" },
        { lnf.popupMenuColour, 0xff0e0f0f, "popup menu" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual.getARGB(), c.expected) << c.name;

    EXPECT_FLOAT_EQ (lnf.cornerRadius, 8.0f);
    EXPECT_FLOAT_EQ (lnf.uiScale, 1.0f);

    EXPECT_FLOAT_EQ (lnf.mainFont.getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (lnf.mediumFont.getHeight(), 34.0f);

    // The three bold faces share one 23-point height.
    for (auto* font : { &lnf.boldFont, &lnf.demiBoldFont, &lnf.condensedDemiBoldFont })
        EXPECT_FLOAT_EQ (font->getHeight(), 23.0f);
}

TEST (Palette, BaseConstructorValues)
{
    // A plain Palette keeps its constructor defaults. accentColour is all zero, so it is fully
    // transparent.
    Palette palette;
    EXPECT_EQ (palette.textColour.getARGB(), 0xff3fffe6u);
    EXPECT_EQ (palette.brightTextColour.getARGB(), 0xffffffffu);
    EXPECT_EQ (palette.controlColour.getARGB(), 0x80000000u);
    // controlColour2 is black brightened by 0.1, computed the same way here instead of written as
    // a literal.
    EXPECT_EQ (palette.controlColour2.getARGB(), juce::Colours::black.brighter (0.1f).getARGB());
    EXPECT_EQ (palette.darkControlColour.getARGB(), 0xff000000u);
    EXPECT_EQ (palette.accentColour.getARGB(), 0u);
}

TEST (Palette, OwnColourIdFallsBackOnlyWhenUnsetOnTheComponentItself)
{
    juce::Component parent, child;
    parent.addAndMakeVisible (child);
    const juce::Colour fallback (0xff123456);

    // colourOr reads only a colour set on the component itself. Unset gives the fallback, and a
    // colour on the parent is ignored. A colour set on the child wins even when it is transparent.
    EXPECT_EQ (Palette::colourOr (child, paletteColour3Id, fallback), fallback);

    parent.setColour (paletteColour3Id, juce::Colours::red);
    EXPECT_EQ (Palette::colourOr (child, paletteColour3Id, fallback), fallback);

    child.setColour (paletteColour3Id, juce::Colours::transparentBlack);
    EXPECT_EQ (Palette::colourOr (child, paletteColour3Id, fallback), juce::Colours::transparentBlack);
}

TEST (Palette, ButtonStyleDispatch)
{
    ModernLNF lnf;

    struct Case
    {
        const char* style;
        bool background;
        bool anything;
    };
    // styleType is matched exactly, including case. No style draws the plain background, and
    // underline and leaderboardItem draw something without one. searchBar and the capitalised
    // Underline draw nothing.
    const Case cases[] = {
        { nullptr, true, true },
        { "underline", false, true },
        { "leaderboardItem", false, true },
        { "searchBar", false, false },
        { "Underline", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.style != nullptr ? c.style : "(none)");
        juce::TextButton button ("HELLO");
        button.setSize (200, 40);

        if (c.style != nullptr)
            button.getProperties().set ("styleType", c.style);

        // Captures only what drawButtonBackground paints for a 200 × 40 button given red as its
        // colour.
        const auto image = probe::draw (200, 40, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, juce::Colours::red, false, false); });

        // Pixel (12, 6) lies inside the button near its top-left corner, where only a background
        // would paint.
        EXPECT_EQ (image.getPixelAt (12, 6).getAlpha() != 0, c.background);
        EXPECT_EQ (! probe::isEmpty (image), c.anything);
    }
}

TEST (Palette, PlainButtonStates)
{
    ModernLNF lnf;

    struct Case
    {
        bool enabled, highlighted, down, toggled;
        juce::Colour fill;
    };
    // Hover alone lightens the fill, and down or toggled overrides hover with the dark control
    // colour. Disabled keeps the normal fill at alpha 0x80, but disabled and down still gives
    // dark.
    const Case cases[] = {
        { true, false, false, false, control2 },
        { true, true, false, false, juce::Colour (0xff4f4f4f) },
        { true, false, true, false, dark },
        { true, true, true, false, dark },
        { true, false, false, true, dark },
        { false, false, false, false, control2.withAlpha ((juce::uint8) 0x80) },
        { false, false, true, false, dark },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.enabled << c.highlighted << c.down << c.toggled);
        KVTextButton button ("II");
        button.setSize (200, 40);
        button.setEnabled (c.enabled);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // highlighted and down are passed straight to the draw call, while enabled and toggled
        // come from the button itself. The text is drawn in this call too, which is why the text
        // box is searched in this image.
        const auto image = probe::draw (200, 40, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down); });

        EXPECT_TRUE (near (image.getPixelAt (12, 6), c.fill));

        // The text is never dimmed by disabling; hovering brightens it.
        const auto expectedText = c.highlighted ? text.brighter (0.4f) : text;
        // The brightest pixel in the small box at the centre is made opaque before comparing, so
        // antialiased edges count only by colour, within a tolerance of 12.
        EXPECT_TRUE (near (probe::brightest (image, { 90, 8, 20, 24 }).withAlpha ((juce::uint8) 0xff), expectedText, 12));
    }
}

TEST (Palette, UnderlineButtonShowsItsBarOnlyWhenToggledOrDown)
{
    ModernLNF lnf;

    struct Case
    {
        bool toggled, highlighted, down, bar;
    };
    // The bar shows when the button is toggled or down, but not on hover alone.
    const Case cases[] = { { true, false, false, true }, { false, true, false, false }, { false, false, true, true } };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize (100, 30);
        button.getProperties().set ("styleType", "underline");
        button.setToggleState (c.toggled, juce::dontSendNotification);

        // An empty colour is passed as the background, and the underline style still draws its
        // accent bar.
        const auto image = probe::draw (100, 30, [&] (juce::Graphics& g) { lnf.drawButtonBackground (g, button, {}, c.highlighted, c.down); });

        // Pixel (50, 29) is the middle of the bottom row, where the bar lies.
        EXPECT_EQ (near (image.getPixelAt (50, 29), accent, 6), c.bar);
        EXPECT_TRUE (probe::isEmpty (image, { 0, 28, 14, 2 }));   // stops 15 short of each side
    }
}

TEST (Palette, ToggleGeometryAndColours)
{
    ModernLNF lnf;

    KVToggleButton toggle;
    toggle.setSize (120, 30);

    // The comma operator attaches lnf and then hands the toggle to snapshot, all in one
    // expression.
    const auto off = probe::snapshot ((toggle.setLookAndFeel (&lnf), toggle));
    EXPECT_TRUE (near (off.getPixelAt (15, 15), dark));                 // dot in (10, 10, 10, 10)
    EXPECT_TRUE (near (off.getPixelAt (5, 15), control2));
    EXPECT_FALSE (near (off.getPixelAt (30, 15), control2, 8));         // divider at x = m = 30
    EXPECT_TRUE (near (off.getPixelAt (30, 1), control2));              // ... from y = 3
    EXPECT_TRUE (near (probe::brightest (off, { 32, 0, 88, 30 }), text, 12));

    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = probe::snapshot (toggle);
    // Turning the toggle on paints the dot in the accent colour.
    EXPECT_TRUE (near (on.getPixelAt (15, 15), accent, 4));

    // paletteColour2Id colours the dot and paletteColour1Id the area beside it at (5, 15),
    // overriding the look's own colours.
    toggle.setColour (paletteColour2Id, juce::Colours::red);
    toggle.setColour (paletteColour1Id, juce::Colours::blue);
    const auto custom = probe::snapshot (toggle);
    EXPECT_TRUE (near (custom.getPixelAt (15, 15), juce::Colours::red));
    EXPECT_TRUE (near (custom.getPixelAt (5, 15), juce::Colours::blue));

    toggle.setLookAndFeel (nullptr);
}

TEST (Palette, ToggleTextComesFromTheButtonAndItsHeightIsCapped)
{
    ModernLNF lnf;
    KVToggleButton toggle;
    toggle.setLookAndFeel (&lnf);
    toggle.setSize (300, 60);
    // Both palette colours are made transparent, so the ink in the captured text area comes from
    // the text.
    toggle.setColour (paletteColour1Id, juce::Colours::transparentBlack);
    toggle.setColour (paletteColour3Id, juce::Colours::transparentBlack);

    const auto textArea = juce::Rectangle<int> (62, 0, 238, 60);
    const auto plain = probe::snapshot (toggle).getClippedImage (textArea);

    // offText supplies the words shown in the off state. A longer word gives wider ink, which
    // shows the text comes from the button.
    toggle.offText = "DISABLED";
    const auto renamed = probe::snapshot (toggle).getClippedImage (textArea);
    EXPECT_GT (probe::inkBounds (renamed).getWidth(), probe::inkBounds (plain).getWidth());

    // Capital letters of a 28-point face are about 20 pixels high; 36 would give about 26.
    EXPECT_LE (probe::inkBounds (plain).getHeight(), 22);
    EXPECT_GE (probe::inkBounds (plain).getHeight(), 18);

    toggle.setLookAndFeel (nullptr);
}

TEST (Palette, LabelsAreUpperCasedUnlessAskedAndUnderlinedByStyle)
{
    ModernLNF lnf;

    // Renders a white 200 × 30 label with the given lower-case flag and style, and checks that
    // drawing left the label's own text unchanged.
    const auto render = [&] (const juce::String& text, bool lowerCase, const char* style)
    {
        juce::Label label ({}, text);
        label.setLookAndFeel (&lnf);
        label.setSize (200, 30);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.getProperties().set ("useLowerCase", lowerCase);

        if (style != nullptr)
            label.getProperties().set ("styleType", style);

        auto image = probe::snapshot (label);
        // Upper-casing happens only while drawing; the stored text stays as it was given.
        EXPECT_EQ (label.getText(), text);
        label.setLookAndFeel (nullptr);
        return image;
    };

    // Exact pixel-by-pixel comparison of two images of the same size.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // Without useLowerCase, abc and ABC paint identically because both are drawn in capitals; with
    // it set, they differ.
    EXPECT_TRUE (same (render ("abc", false, nullptr), render ("ABC", false, nullptr)));
    EXPECT_FALSE (same (render ("abc", true, nullptr), render ("ABC", true, nullptr)));

    // An underline-styled label with no text still draws an accent line near its bottom edge,
    // while a searchBar label draws nothing at all.
    EXPECT_TRUE (near (render ({}, false, "underline").getPixelAt (100, 28), accent, 6));
    EXPECT_TRUE (probe::isEmpty (render ({}, false, "searchBar")));
}

TEST (Palette, TextEditorOutline)
{
    ModernLNF lnf;
    juce::TextEditor editor;
    editor.setSize (100, 30);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);

    const auto outline = [&]
    {
        // Draws only the outline, through the look-and-feel, into a 100 × 30 image.
        return probe::draw (100, 30, [&] (juce::Graphics& g) { lnf.drawTextEditorOutline (g, 100, 30, editor); });
    };

    // The top edge shows the outline colour, matched loosely with a tolerance of 140, while the
    // inner box stays empty.
    EXPECT_TRUE (near (outline().getPixelAt (50, 0), juce::Colours::red, 140));
    EXPECT_TRUE (probe::isEmpty (outline(), { 10, 2, 80, 26 }));

    // A disabled editor gets no outline at all.
    editor.setEnabled (false);
    EXPECT_TRUE (probe::isEmpty (outline()));
}

TEST (Palette, IconButtonLayersAndFallbacks)
{
    ModernLNF lnf;
    juce::SharedResourcePointer<Icons> icons;

    IconButton button;
    button.icon.setPath (icons->stopIcon->getOutlineAsPath());
    button.icon.setFill (juce::Colours::green);
    button.setSize (100, 100);

    // No palette: a hot-pink placeholder.
    EXPECT_TRUE (near (probe::snapshot (button).getPixelAt (2, 2), juce::Colour (0xffff69b4)));

    // With ModernLNF attached, no background fills the top band and the icon is inset, so pixel
    // (50, 72) lies solidly inside the stop square.
    button.setLookAndFeel (&lnf);
    auto image = probe::snapshot (button);
    EXPECT_TRUE (probe::isEmpty (image, { 0, 0, 100, 20 }));           // no background, icon inset by 25
    EXPECT_GT (image.getPixelAt (50, 72).getAlpha(), 250);

    // The gradient runs in the icon's own space (the square spans 5 .. 45 of it) from the own
    // fill at y = 100 up to the fill with its hue turned at y = 0: near the top it is almost
    // all the turned colour, lower down markedly less.
    const auto turned = juce::Colours::green.withRotatedHue (0.1f);
    EXPECT_TRUE (near (image.getPixelAt (50, 27), turned, 10));
    EXPECT_LT (image.getPixelAt (50, 72).getBlue() + 15, image.getPixelAt (50, 27).getBlue());
    EXPECT_EQ (button.icon.getFill().colour, juce::Colours::green);    // own fill restored

    // A transparent buttonColourId still leaves the top band empty, while an opaque one paints the
    // plain button background behind the icon.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    EXPECT_TRUE (probe::isEmpty (probe::snapshot (button), { 0, 0, 100, 20 }));

    button.setColour (juce::TextButton::buttonColourId, juce::Colours::blue);
    EXPECT_TRUE (near (probe::snapshot (button).getPixelAt (50, 10), juce::Colours::blue));  // the plain button in it

    // With the button colour removed and both palette colours set to red, the highlighted icon
    // comes out as red brightened by 0.3 at its centre.
    button.removeColour (juce::TextButton::buttonColourId);
    button.setColour (paletteColour3Id, juce::Colours::red);
    button.setColour (paletteColour9Id, juce::Colours::red);
    const auto highlighted = probe::draw (100, 100, [&] (juce::Graphics& g) { lnf.drawIconButton (g, button, true, false); });
    EXPECT_TRUE (near (highlighted.getPixelAt (50, 50), juce::Colours::red.brighter (0.3f)));
    EXPECT_FALSE (probe::isEmpty (highlighted, { 23, 23, 3, 3 }));      // inset 0.22: the icon grew

    // When toggled, paletteColour17Id shows at (10, 50), which lies outside the icon's inset and
    // so is background.
    button.setToggleState (true, juce::dontSendNotification);
    button.setColour (paletteColour17Id, juce::Colours::blue);
    EXPECT_TRUE (near (probe::snapshot (button).getPixelAt (10, 50), juce::Colours::blue));

    // A foreign look later keeps the last palette.
    juce::LookAndFeel_V4 other;
    button.setLookAndFeel (&other);
    EXPECT_EQ (button.palette, &lnf);
    button.setLookAndFeel (nullptr);
}

TEST (Palette, IconTextButtonTakesThePalettesColours)
{
    ModernLNF lnf;
    IconTextButton button;
    button.setButtonText ("RE-SYNC");
    button.setSize (200, 40);
    button.setColour (paletteColour3Id, juce::Colours::red);

    EXPECT_TRUE (probe::isEmpty (probe::snapshot (button)));           // nothing without a palette

    button.setLookAndFeel (&lnf);
    // Attaching lnf replaces the red set earlier with accent, so the look writes its colours onto
    // the button, overriding ones set before.
    EXPECT_EQ (button.findColour (paletteColour3Id), accent);
    EXPECT_EQ (button.findColour (paletteColour9Id), accent);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), bright);

    // The filled style paints controlColour brightened by 0.05, checked at (190, 20) near the
    // right edge.
    button.getProperties().set ("styleType", "filled");
    EXPECT_TRUE (near (probe::snapshot (button).getPixelAt (190, 20), lnf.controlColour.brighter (0.05f)));
    button.setLookAndFeel (nullptr);
}
