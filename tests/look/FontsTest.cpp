/*
 * Checks that each Fonts factory returns its embedded typeface at a 14-point height. It also
 * checks that ModernLNF's fonts reuse those faces at their own heights without changing what the
 * factories return. Last, it checks that FontScale::scale takes a label's font height from the
 * label's own height rather than from its previous font.
 */
#include <FontScale.h>
#include <Fonts.h>
#include <ModernLNF.h>

#include <gtest/gtest.h>

TEST (Fonts, EachUsedFaceIsTheEmbeddedFamilyAndStyle)
{
    // Pairs each factory function with the family and style names its typeface must report.
    struct Face
    {
        juce::Font (*make)();
        const char* family;
        const char* style;
    };
    const Face faces[] = {
        { &Fonts::InterphasesMedium, "Inter", "Medium" },
        { &Fonts::InterphasesBold, "Inter", "Bold" },
        { &Fonts::SupermolotDemiBold, "Roboto", "Bold" },
        { &Fonts::SupermolotCondDemiBold, "Roboto Condensed", "Bold" },
        { &Fonts::SupermolotMedium, "Roboto", "Medium" },
        { &Fonts::WingDings, "D050000L", "Regular" },
    };

    for (const auto& face : faces)
    {
        const auto font = face.make();
        SCOPED_TRACE (face.family + juce::String (" ") + face.style);
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), face.family);
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), face.style);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        // A positive width for a sample string shows the face has glyphs that measure, not only a
        // name.
        EXPECT_GT (font.getStringWidthFloat ("QUORVANTEL"), 0.0f);
    }
}

TEST (Fonts, CopiesShareTheFaceAndKeepTheStaticAtItsHeight)
{
    ModernLNF lnf;
    EXPECT_FLOAT_EQ (lnf.mainFont.getHeight(), 22.0f);
    // The 22-point main font shares the factory font's typeface pointer, while a fresh factory
    // font is still 14, so resizing the copy left the source alone.
    EXPECT_EQ (lnf.mainFont.getTypefacePtr(), Fonts::InterphasesMedium().getTypefacePtr());
    EXPECT_FLOAT_EQ (Fonts::InterphasesMedium().getHeight(), 14.0f);
}

TEST (FontScale, HeightFollowsTheLabelNotThePreviousFont)
{
    juce::Label label;
    auto font = Fonts::InterphasesBold();
    // The horizontal scale of 0.9 is set once; every case checks that it and the typeface survive
    // rescaling.
    font.setHorizontalScale (0.9f);
    label.setFont (font);

    struct Case
    {
        int height;
        double factor;
        float expected;
    };
    // Each expected height is the label height times the factor: 40 × 0.5 = 20 and 100 × 0.25 =
    // 25. The repeated first case shows a second call does not compound on the earlier result. A
    // zero-high label gives 0 × 3 = 0, which comes out as 0.1 instead of zero.
    const Case cases[] = { { 40, 0.5, 20.0f }, { 40, 0.5, 20.0f }, { 100, 0.25, 25.0f }, { 0, 3.0, 0.1f } };

    for (const auto& c : cases)
    {
        label.setSize (200, c.height);
        FontScale::scale (label, c.factor);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.expected);
        EXPECT_EQ (label.getFont().getTypefacePtr(), font.getTypefacePtr());
        EXPECT_FLOAT_EQ (label.getFont().getHorizontalScale(), 0.9f);
    }

    // Resizing the label afterwards does not rescale by itself; the font keeps the 0.1 from the
    // last scale call.
    label.setSize (200, 80);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 0.1f);
}
