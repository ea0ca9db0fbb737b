/*
 * Checks how ModernLNF draws popup menus, combo boxes, linear sliders, scroll bars and table
 * header columns. Each call paints into a fresh transparent image through probe::draw, and the
 * pixels are read back. Every test builds its own look-and-feel, so no state carries between
 * tests. Colour checks use probe::near with a per-channel tolerance for antialiasing, and absence
 * checks use probe::isEmpty, which requires zero alpha across an area. A few checks set a
 * component's own colour, or use the plain Palette, to show which colour source wins.
 */
#include "Probe.h"

#include <ModernLNF.h>

using probe::near;

namespace
{
    // Expected colours for the assertions below; accent has alpha 0xfc rather than full opacity,
    // so checks against it compare that alpha too.
    const juce::Colour accent (0xfcffcb39), bright (0xffefefef), control2 (0xff2c2c2c), dark (0xff0f0f0f);

    // Paints one item 200 wide and h high; hasSubMenu is always false, and the shortcut text and
    // icon are empty. A null colour leaves the choice to the look-and-feel, which the Items test
    // shows is the bright text colour.
    juce::Image menuItem (ModernLNF& lnf, int h, bool separator, bool active, bool highlighted, bool ticked,
                          const juce::String& text = "Item", const juce::Colour* colour = nullptr)
    {
        return probe::draw (200, h, [&] (juce::Graphics& g)
        {
            lnf.drawPopupMenuItem (g, { 0, 0, 200, h }, separator, active, highlighted, ticked, false,
                                   text, {}, nullptr, colour);
        });
    }
}

TEST (PaletteMenus, BackgroundIsTheMenuColourDarkened)
{
    ModernLNF lnf;
    const auto image = probe::draw (50, 50, [&] (juce::Graphics& g) { lnf.drawPopupMenuBackground (g, 50, 50); });
    // The exact ARGB value at the centre pins the darkened menu colour, so any change to the
    // darkening amount fails here.
    EXPECT_EQ (image.getPixelAt (25, 25).getARGB(), 0xff0c0d0du);
}

TEST (PaletteMenus, Items)
{
    ModernLNF lnf;

    // Enabled text in the bright colour; disabled at half its alpha, 0x80efefef.
    EXPECT_TRUE (near (probe::strongest (menuItem (lnf, 24, false, true, false, false)), bright, 4));
    // The disabled item differs from the enabled one only in the active flag; its strongest pixel
    // has alpha 0x80.
    EXPECT_TRUE (near (probe::strongest (menuItem (lnf, 24, false, false, false, false)), juce::Colour (0x80efefef), 4));

    const juce::Colour given (0xff3366ff);
    // A non-null colour pointer takes precedence over the bright text colour.
    EXPECT_TRUE (near (probe::strongest (menuItem (lnf, 24, false, true, false, false, "Item", &given)), given, 4));

    // A 24-high item shrinks the 22-point main face to 22 / 1.7.
    const auto ink = probe::inkBounds (menuItem (lnf, 24, false, true, false, false, "H"));
    // 22 / 1.7 is about 12.9 points, so the capital H's ink is expected to be between 8 and 11
    // pixels high.
    EXPECT_LE (ink.getHeight(), 11);
    EXPECT_GE (ink.getHeight(), 8);

    // Highlighted: a translucent accent fill.
    const auto highlighted = menuItem (lnf, 24, false, true, true, false, {});
    // Empty text leaves only the fill; it is sampled mid-item at alpha 0x4c, and the next check
    // shows the fill does not reach the top row.
    EXPECT_TRUE (near (highlighted.getPixelAt (100, 12), accent.withAlpha ((juce::uint8) 0x4c), 4));
    EXPECT_TRUE (probe::isEmpty (highlighted, { 0, 0, 200, 1 }));

    // Ticked: an accent bar at the left edge and no check mark.
    const auto ticked = menuItem (lnf, 24, false, true, false, true, {});
    // With empty text, everything from column 3 rightwards is clear, so the bar is at most 3
    // pixels wide.
    EXPECT_TRUE (near (ticked.getPixelAt (0, 12), accent, 8));
    EXPECT_TRUE (probe::isEmpty (ticked, { 3, 0, 197, 24 }));
}

TEST (PaletteMenus, SeparatorLine)
{
    ModernLNF lnf;
    // In a 9-high separator item, the line sits only in the middle row 4.
    const auto image = menuItem (lnf, 9, true, true, false, false);

    EXPECT_GT (image.getPixelAt (100, 4).getAlpha(), 0x40);
    EXPECT_TRUE (probe::isEmpty (image, { 0, 0, 200, 4 }));
    EXPECT_TRUE (probe::isEmpty (image, { 0, 5, 200, 4 }));
    // The first 5 columns are clear, so the line is inset from the left edge.
    EXPECT_TRUE (probe::isEmpty (image, { 0, 0, 5, 9 }));
}

TEST (PaletteComboBoxes, RoundedAndUnderlineStyles)
{
    ModernLNF lnf;
    juce::ComboBox box;
    box.setSize (200, 40);

    // The box is redrawn on each call, so changes to its style property and colour between calls
    // are picked up; the box is only read, never painted itself.
    const auto draw = [&]
    {
        return probe::draw (200, 40, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 200, 40, false, 0, 0, 0, 0, box); });
    };

    auto rounded = draw();
    // The default rounded style fills the body with control2.
    EXPECT_TRUE (near (rounded.getPixelAt (20, 20), control2));
    EXPECT_TRUE (near (rounded.getPixelAt (180, 23), bright, 40));   // chevron's tip at (width - 20, c + 3)

    // Setting the "styleType" property to "underline" switches style: the left 150 columns of the
    // top 38 rows stay clear, and row 39 carries the text colour at alpha 0x66.
    box.getProperties().set ("styleType", "underline");
    auto underline = draw();
    EXPECT_TRUE (probe::isEmpty (underline, { 0, 0, 150, 38 }));
    EXPECT_TRUE (near (underline.getPixelAt (100, 39), lnf.textColour.withAlpha ((juce::uint8) 0x66), 6));

    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    // Pixel (1,1) takes the red override, a corner that a rounded fill would leave clear.
    EXPECT_TRUE (near (draw().getPixelAt (1, 1), juce::Colours::red));   // square corners

    // The font height follows the style: 18 with the underline property, 14 once it is removed.
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 18.0f);
    box.getProperties().remove ("styleType");
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 14.0f);

    Palette base;
    // The red override is removed first so that the base Palette's own controlColour is what gets
    // drawn.
    box.removeColour (juce::ComboBox::backgroundColourId);
    const auto baseImage = probe::draw (200, 40, [&] (juce::Graphics& g) { base.drawComboBox (g, 200, 40, false, 0, 0, 0, 0, box); });
    EXPECT_TRUE (near (baseImage.getPixelAt (20, 20), base.controlColour));
}

TEST (PaletteComboBoxes, UnderlineTextIsLeftAlignedAndClickThrough)
{
    ModernLNF lnf;
    juce::ComboBox box;
    box.setSize (200, 40);
    box.getProperties().set ("styleType", "underline");
    juce::Label label;

    lnf.positionComboBoxText (box, label);

    // In a 200 by 40 underline box, the label spans (7, 1, 170, 38), is left-justified, and
    // ignores clicks for itself and its children, so clicks pass through to the box.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (7, 1, 170, 38));
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::left));
    bool self = true, children = true;
    label.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (PaletteSliders, SingleSliderThumbTriangle)
{
    ModernLNF lnf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 20);

    // position is in pixels along the track, x and width give the track, and thumbX is the
    // expected thumb column.
    struct Case
    {
        float position;
        int x, width;
        int thumbX;
    };
    // Trace of the first case: (110 − 10) / 180 ≈ 0.556, and 0.556 × 200 ≈ 111; a proportion of 1
    // would land on column 200, so the far case checks 199, the last column.
    const Case cases[] = {
        { 110.0f, 10, 180, 111 },     // proportion 0.555...
        { 0.0f, 10, 180, 0 },         // left of x: clamped to 0
        { 500.0f, 10, 180, 199 },     // right of the track: clamped to W
        { 50.0f, 10, 0, 0 },          // a track without width: proportion 0 ...
        { 10.0f, 10, 0, 0 },          // ... also where 0 / 0 would give no number at all
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        const auto image = probe::draw (200, 20, [&] (juce::Graphics& g)
        {
            lnf.drawLinearSlider (g, c.x, 0, c.width, 20, c.position, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        });

        // D = 10: the top edge 5.5 above the centre line, the apex at y = 20.
        EXPECT_TRUE (near (image.getPixelAt (c.thumbX, 6), accent, 40));
        EXPECT_TRUE (near (image.getPixelAt (c.thumbX, 18), accent, 60));
        // jlimit keeps the one-column probe inside the image; rows 0 to 3 lie above the triangle's
        // top edge and must be clear.
        EXPECT_TRUE (probe::isEmpty (image, { juce::jlimit (0, 199, c.thumbX), 0, 1, 4 }));
    }

    slider.setEnabled (false);
    // Position 100 on a track from 0 to 200 puts the thumb at column 100, which a disabled slider
    // paints in control2 instead of accent.
    const auto disabled = probe::draw (200, 20, [&] (juce::Graphics& g) { lnf.drawLinearSlider (g, 0, 0, 200, 20, 100.0f, 0, 0, juce::Slider::LinearHorizontal, slider); });
    EXPECT_TRUE (near (disabled.getPixelAt (100, 8), control2, 6));
}

TEST (PaletteSliders, TwoValueSliderPointersAndOtherStyles)
{
    ModernLNF lnf;
    juce::Slider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    range.setSize (200, 40);

    const auto image = probe::draw (200, 40, [&] (juce::Graphics& g)
    {
        // Min 50 and max 150 on a 200-wide track put the two pointers at those same columns.
        lnf.drawLinearSlider (g, 0, 0, 200, 40, 0.0f, 50.0f, 150.0f, juce::Slider::TwoValueHorizontal, range);
    });

    // Pointers 12 wide at 50 and 150 from 12 above the centre line down to it, pointing up.
    for (auto x : { 50, 150 })
    {
        EXPECT_TRUE (near (image.getPixelAt (x, 12), accent, 30));
        // Five columns to the side, near the centre line, is still inside the pointer, so it
        // widens downwards.
        EXPECT_TRUE (near (image.getPixelAt (x - 5, 18), accent, 30));
        // Rows 4 to 6 are above the pointer's top and must be empty across its whole width.
        EXPECT_TRUE (probe::isEmpty (image, { x - 6, 4, 12, 3 }));
        EXPECT_TRUE (probe::isEmpty (image, { x - 6, 9, 3, 3 }));     // narrow at the top
    }

    EXPECT_TRUE (probe::isEmpty (image, { 70, 0, 60, 19 }));   // no value bar between them

    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vertical.setSize (20, 200);
    // A LinearVertical slider draws nothing at all.
    EXPECT_TRUE (probe::isEmpty (probe::draw (20, 200, [&] (juce::Graphics& g)
    {
        lnf.drawLinearSlider (g, 0, 0, 20, 200, 100.0f, 0, 0, juce::Slider::LinearVertical, vertical);
    })));
}

TEST (PaletteScrollBars, ThumbOnly)
{
    ModernLNF lnf;
    juce::ScrollBar bar (true);

    // Draws a vertical bar 12 wide and 200 high; start and size place the thumb in pixels, and
    // over is the mouse-over flag.
    const auto draw = [&] (int start, int size, bool over)
    {
        return probe::draw (12, 200, [&] (juce::Graphics& g) { lnf.drawScrollbar (g, bar, 0, 0, 12, 200, true, start, size, over, false); });
    };

    const auto normal = draw (50, 100, false);
    EXPECT_TRUE (near (normal.getPixelAt (6, 100), accent));
    // The thumb runs from 50 to 150, and nothing is drawn above it, so there is no track.
    EXPECT_TRUE (probe::isEmpty (normal, { 0, 0, 12, 50 }));
    // Hovering changes the thumb to a distinct colour.
    EXPECT_TRUE (near (draw (50, 100, true).getPixelAt (6, 100), juce::Colour (0xfcffd560)));
    // A thumb only 2 pixels long draws nothing at all.
    EXPECT_TRUE (probe::isEmpty (draw (50, 2, false)));

    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::red);
    // thumbColourId on the bar takes precedence over accent.
    EXPECT_TRUE (near (draw (50, 100, false).getPixelAt (6, 100), juce::Colours::red));
}

TEST (PaletteTableHeaders, SortArrowAndHighlight)
{
    ModernLNF lnf;
    juce::TableHeaderComponent header;
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::blue);

    const auto draw = [&] (int flags, bool over, bool down)
    {
        // The column name is empty and the id is 1; flags carries the sort bits.
        return probe::draw (200, 40, [&] (juce::Graphics& g) { lnf.drawTableHeaderColumn (g, header, {}, 1, 200, 40, over, down, flags); });
    };

    // A pressed column is filled with the header's full highlight colour, a hovered one with that
    // colour at 0.625 alpha, and a plain one draws nothing.
    EXPECT_TRUE (near (draw (0, false, true).getPixelAt (1, 1), juce::Colours::blue));
    EXPECT_TRUE (near (draw (0, true, false).getPixelAt (1, 1), juce::Colours::blue.withMultipliedAlpha (0.625f)));
    EXPECT_TRUE (probe::isEmpty (draw (0, false, false)));

    // The arrow strip is the right 20 pixels of the area (4 .. 196), reduced by 2.
    const auto forwards = draw (juce::TableHeaderComponent::sortedForwards, false, false);
    const auto backwards = draw (juce::TableHeaderComponent::sortedBackwards, false, false);
    const auto both = draw (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards, false, false);

    const auto arrow = juce::Rectangle<int> (176, 0, 20, 40);
    const auto inkF = probe::inkBounds (forwards.getClippedImage (arrow));
    EXPECT_FALSE (inkF.isEmpty());

    // Forwards points up: its widest row is at the bottom; backwards the other way.
    const auto widthOfRow = [] (const juce::Image& image, int y)
    {
        int count = 0;
        for (int x = 176; x < 196; ++x)
            count += image.getPixelAt (x, y).getAlpha() > 60 ? 1 : 0;
        return count;
    };

    // getBottom is exclusive, so both rows lie one pixel inside the forwards arrow's ink, away
    // from its antialiased rims.
    const auto top = inkF.getY() + 1, bottom = inkF.getBottom() - 2;
    EXPECT_GT (widthOfRow (forwards, bottom), widthOfRow (forwards, top));
    EXPECT_GT (widthOfRow (backwards, top), widthOfRow (backwards, bottom));
    // With both sort flags set, the bottom row matches the forwards arrow's.
    EXPECT_EQ (widthOfRow (both, bottom), widthOfRow (forwards, bottom));
}
