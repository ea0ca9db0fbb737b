/*
 * Draws CustomTitleBarLNF's title bar and buttons into images and checks their pixels. Tests cover
 * the bar's colour, a title rendering identical to a reference drawing, text size independent of
 * the bar's height, bars of zero width or height, and which document-window buttons are made and
 * how the close button paints in each state. textInk finds the bounding box of bright pixels,
 * which on the dark bar is the text.
 */
#include <CustomTitleBarLNF.h>

#include <gtest/gtest.h>

namespace
{
    const juce::Colour bar (CustomTitleBarLNF::barColour);

    // The window only carries the name and the look-and-feel; it is detached from lnf before it
    // goes, and the Graphics scope closes before the image is returned.
    juce::Image drawBar (CustomTitleBarLNF& lnf, const juce::String& name, int w, int h)
    {
        juce::DocumentWindow window (name, juce::Colours::black, 0, false);
        window.setLookAndFeel (&lnf);
        // An image cannot be zero-sized, so it is at least 1 by 1 while the drawing call still
        // gets the real width and height.
        juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);

        {
            juce::Graphics g (image);
            lnf.drawDocumentWindowTitleBar (window, g, w, h, 0, w, nullptr, true);
        }

        window.setLookAndFeel (nullptr);
        return image;
    }

    // Exact comparison: any size or pixel difference fails.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    juce::Rectangle<int> textInk (const juce::Image& image)
    {
        juce::Rectangle<int> ink;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        return ink;
    }
}

TEST (TitleBar, DarkBarWithTheNameInCapitalsAndTheMaker)
{
    CustomTitleBarLNF lnf;
    const auto image = drawBar (lnf, "Quorvantel", 600, 26);

    EXPECT_EQ (image.getPixelAt (590, 2), bar);
    EXPECT_EQ (image.getPixelAt (2, 13), bar);

    const auto ink = textInk (image);
    // Text starts 10 to 12 pixels in, allowing for a glyph's side bearing at the 10-pixel draw
    // position.
    EXPECT_GE (ink.getX(), 10);
    EXPECT_LE (ink.getX(), 12);

    // The title is "QUORVANTEL | KVAUDIO" in the title face at 14.
    const auto expected = [&]
    {
        juce::Image reference (juce::Image::ARGB, 600, 26, true);
        juce::Graphics g (reference);
        g.fillAll (bar);
        g.setColour (juce::Colours::white);
        g.setFont (lnf.titleFont);
        // The reference draws at x 10 in a box wider than the image, clipped to it, so no ellipsis
        // cuts the text.
        g.drawText ("QUORVANTEL | KVAUDIO", 10, 0, 1000, 26, juce::Justification::centredLeft, true);
        return reference;
    }();

    EXPECT_TRUE (samePixels (image, expected));
    EXPECT_FLOAT_EQ (lnf.titleFont.getHeight(), 14.0f);
    EXPECT_EQ (lnf.titleFont.getTypefacePtr()->getName(), "Roboto");

    // A name already in capitals draws the same image, so the name is drawn in capitals whatever
    // its case.
    EXPECT_TRUE (samePixels (image, drawBar (lnf, "QUORVANTEL", 600, 26)));
}

TEST (TitleBar, TextHeightStaysWhateverTheBarHeight)
{
    CustomTitleBarLNF lnf;
    const auto low = textInk (drawBar (lnf, "Quorvantel", 600, 26));
    const auto high = textInk (drawBar (lnf, "Quorvantel", 600, 60));

    // Both the height and the width of the text ink match on the 26 and 60 pixel bars.
    EXPECT_EQ (low.getHeight(), high.getHeight());
    EXPECT_EQ (low.getWidth(), high.getWidth());
}

TEST (TitleBar, EmptyBarDrawsNothing)
{
    CustomTitleBarLNF lnf;

    // Zero width, then zero height.
    for (auto [w, h] : { std::pair { 0, 26 }, std::pair { 600, 0 } })
    {
        const auto image = drawBar (lnf, "Quorvantel", w, h);
        // Nothing is drawn into the 1 by 1 image, so its pixel stays fully transparent.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }
}

TEST (TitleBar, ButtonsAndTheirStates)
{
    CustomTitleBarLNF lnf;

    struct Kind
    {
        int type;
        const char* name;
    };
    for (const auto& kind : { Kind { juce::DocumentWindow::minimiseButton, "minimise" },
                              Kind { juce::DocumentWindow::closeButton, "close" },
                              Kind { juce::DocumentWindow::maximiseButton, "maximise" } })
    {
        std::unique_ptr<juce::Button> button (lnf.createDocumentWindowButton (kind.type));
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getName(), kind.name);
    }

    // 8 is none of the three button types above, and no button is made for it.
    EXPECT_EQ (lnf.createDocumentWindowButton (8), nullptr);

    std::unique_ptr<juce::Button> close (lnf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    close->setSize (30, 20);

    const auto paint = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 30, 20, true);
        juce::Graphics g (image);
        // paintButton is called directly with each hover and press state, bypassing the button's
        // own repaint.
        dynamic_cast<CustomTitleBarLNF::CustomDocumentWindowButton&> (*close).paintButton (g, highlighted, down);
        return image;
    };

    const auto normal = paint (false, false);
    EXPECT_EQ (normal.getPixelAt (15, 10).getARGB(), 0xfffdfdfdu);       // the cross's centre
    EXPECT_EQ (normal.getPixelAt (1, 1).getAlpha(), 0);                  // no background
    EXPECT_EQ (normal.getPixelAt (8, 10).getAlpha(), 0);                 // the glyph sits in the reduced square

    const auto hovered = paint (true, false);
    EXPECT_EQ (hovered.getPixelAt (1, 1).getAlpha(), 0x80);              // a light square
    EXPECT_EQ (hovered.getPixelAt (15, 10).withAlpha ((juce::uint8) 0xff), bar);   // the glyph cut out dark

    const auto pressed = paint (false, true);
    EXPECT_EQ (pressed.getPixelAt (1, 1).getAlpha(), 0);
    // Pressed, the glyph's centre is drawn at about 0x99 alpha, with one step of rounding allowed.
    EXPECT_NEAR (pressed.getPixelAt (15, 10).getAlpha(), 0x99, 1);
}
