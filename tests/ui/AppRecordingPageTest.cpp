// The app recording page headless: its layout, its panel and icon, and the level picture drawn
// from blocks that a real processor captured.

#include "ProcessorRig.h"
#include "Probe.h"

#include <AppRecordingPage.h>
#include <MessagePump.h>
#include <ModernLNF.h>

#include <cmath>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** The page on the theme, over a processor that has captured nothing yet. */
    struct PageRig
    {
        PageRig() { page.setLookAndFeel (&lnf); }
        ~PageRig() { page.setLookAndFeel (nullptr); }

        ProcessorRig processor;
        ModernLNF lnf;
        AppRecordingPage page { *processor.processor };
    };

    juce::Image makeIcon (int w, int h, juce::Colour colour)
    {
        juce::Image icon (juce::Image::ARGB, w, h, true);
        icon.clear (icon.getBounds(), colour);
        return icon;
    }

    DesktopAppInfo makeApp (const juce::String& name, juce::Image icon)
    {
        DesktopAppInfo app;
        app.pid = 4242;
        app.displayName = name;
        app.icon = icon;
        return app;
    }
}

TEST (AppRecordingPage, LayoutFollowsThePagesSize)
{
    struct Case
    {
        int w, h;
        Rect panel, caption, icon, name, visualizer;
    };
    const Case cases[] = {
        { 1100, 600, { 0, 13, 1100, 68 }, { 27, 13, 1046, 29 }, { 27, 42, 29, 29 }, { 63, 42, 1010, 29 }, { 0, 203, 1100, 265 } },
        // Narrower than 80 pixels: no top margin, and the panel starts at x 0.
        { 70, 300, { 0, 0, 70, 40 }, { 1, 0, 68, 15 }, { 1, 15, 15, 15 }, { 23, 15, 46, 15 }, { 0, 97, 70, 136 } },
        { 10, 5, { 0, 0, 10, 10 }, { 0, 0, 10, 0 }, { 0, 0, 0, 0 }, { 7, 0, 3, 0 }, { 0, 1, 10, 3 } },
    };

    PageRig rig;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        rig.page.setSize (c.w, c.h);

        EXPECT_EQ (rig.page.getPanelBounds(), c.panel);
        EXPECT_EQ (rig.page.getNowListeningLabel().getBounds(), c.caption);
        EXPECT_EQ (rig.page.getIconBounds(), c.icon);
        EXPECT_EQ (rig.page.getAppNameLabel().getBounds(), c.name);
        EXPECT_EQ (rig.page.getVisualizer().getBounds(), c.visualizer);
        // JUCE keeps a font at least 0.1 high.
        EXPECT_NEAR (rig.page.getNowListeningLabel().getFont().getHeight(), 0.4f * (float) c.caption.getHeight(), 0.11);
        EXPECT_NEAR (rig.page.getAppNameLabel().getFont().getHeight(), (float) c.name.getHeight(), 0.11);
    }
}

TEST (AppRecordingPage, CaptionAndNameTakeThePalettesFontsAndColours)
{
    PageRig rig;
    auto& caption = rig.page.getNowListeningLabel();
    auto& name = rig.page.getAppNameLabel();

    EXPECT_EQ (caption.getText(), "Now Listening to : ");
    EXPECT_EQ (name.getText(), "");
    EXPECT_EQ (caption.getFont().getTypefaceName(), rig.lnf.mainFont.getTypefaceName());
    EXPECT_EQ (name.getFont().getTypefaceName(), rig.lnf.boldFont.getTypefaceName());
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), rig.lnf.textColour);
    EXPECT_EQ (name.findColour (juce::Label::textColourId), rig.lnf.brightTextColour);

    const auto index = [&] (juce::Component& c) { return rig.page.getIndexOfChildComponent (&c); };
    EXPECT_LT (index (caption), index (rig.page.getVisualizer()));
    EXPECT_LT (index (rig.page.getVisualizer()), index (name));
}

TEST (AppRecordingPage, IconFillsItsAreaKeepingItsProportionsOnTheRoundedPanel)
{
    PageRig rig;
    rig.page.setSize (1100, 600);

    // Nothing chosen yet: the panel shows, the icon area is bare panel.
    auto shot = probe::snapshot (rig.page);
    const juce::Colour panel (AppRecordingPage::panelColour);
    EXPECT_TRUE (probe::near (shot.getPixelAt (40, 55), panel));
    EXPECT_TRUE (probe::near (shot.getPixelAt (550, 75), panel));
    EXPECT_EQ (shot.getPixelAt (5, 50).getAlpha(), 0);          // left of the panel's inset (1100 / 80)
    EXPECT_EQ (shot.getPixelAt (550, 90).getAlpha(), 0);        // below the panel (13 + 68)

    // A 16 x 8 icon scaled to fill 29 x 29: 58 x 29, centred on the area, reaching past it.
    rig.page.setCurrentApp (makeApp ("Player", makeIcon (16, 8, juce::Colours::red)));
    shot = probe::snapshot (rig.page);
    EXPECT_EQ (rig.page.getAppNameLabel().getText(), "Player");
    EXPECT_EQ (rig.page.getCurrentApp().pid, 4242);
    EXPECT_TRUE (probe::near (shot.getPixelAt (41, 56), juce::Colours::red));
    EXPECT_TRUE (probe::near (shot.getPixelAt (15, 56), juce::Colours::red));
    EXPECT_TRUE (probe::near (shot.getPixelAt (41, 38), panel));  // above the area: not scaled that way
}

TEST (AppRecordingPage, AnIconThatFailedLeavesTheAreaEmptyButShowsTheName)
{
    PageRig rig;
    rig.page.setSize (1100, 600);
    rig.page.setCurrentApp (makeApp ("Synth", {}));

    const auto shot = probe::snapshot (rig.page);
    const juce::Colour panel (AppRecordingPage::panelColour);

    for (int y = 42; y < 71; y += 4)
        for (int x = 27; x < 56; x += 4)
            EXPECT_TRUE (probe::near (shot.getPixelAt (x, y), panel)) << x << ", " << y;

    EXPECT_EQ (rig.page.getAppNameLabel().getText(), "Synth");
    EXPECT_TRUE (probe::near (probe::brightest (shot, { 63, 42, 200, 29 }), rig.lnf.brightTextColour, 40));
}

TEST (AppRecordingPage, WithoutAPaletteNothingIsDrawn)
{
    ProcessorRig processor;
    AppRecordingPage page (*processor.processor);
    page.setSize (400, 300);
    page.setCurrentApp (makeApp ("Player", makeIcon (8, 8, juce::Colours::red)));

    const auto shot = probe::draw (400, 300, [&] (juce::Graphics& g) { page.paint (g); page.getVisualizer().paint (g); });
    EXPECT_TRUE (probe::isEmpty (shot));
}

namespace
{
    /** A visualizer on the theme, 640 x 200, reading a real processor's captured blocks. */
    struct PictureRig
    {
        PictureRig()
        {
            visualizer.setLookAndFeel (&lnf);
            visualizer.setSize (640, 200);
        }

        ~PictureRig() { visualizer.setLookAndFeel (nullptr); }

        /** The processor captures one block of the value; the picture after the next tick. */
        juce::Image capture (float value)
        {
            processor.captureBlock (value);
            const auto arrived = pumpMessagesUntil ([&]
            {
                const auto& buffer = visualizer.getBuffer();
                const auto first = buffer.getNumSamples() > 0 ? buffer.getSample (0, 0) : 1.0e9f;
                return std::isnan (value) ? std::isnan (first) : first == value;
            }, 5000);
            EXPECT_TRUE (arrived);
            return probe::snapshot (visualizer);
        }

        ProcessorRig processor;
        ModernLNF lnf;
        PlaybackVisualizer visualizer { *processor.processor };
    };

    /** The rows of one column at least half covered: first and last, or (-1, -1). */
    std::pair<int, int> inkedRows (const juce::Image& image, int x)
    {
        int first = -1, last = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() >= 0x80)
            {
                first = first < 0 ? y : first;
                last = y;
            }

        return { first, last };
    }

    /** How many separate runs of at least half-covered pixels a row holds. */
    int runsInRow (const juce::Image& image, int y)
    {
        int runs = 0;
        bool inRun = false;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto inked = image.getPixelAt (x, y).getAlpha() >= 0x80;
            runs += inked && ! inRun ? 1 : 0;
            inRun = inked;
        }

        return runs;
    }
}

TEST (PlaybackVisualizer, AnEmptyBlockDrawsOnlyTheMiddleLine)
{
    // An unprepared processor has no block: the copy stays empty.
    PictureRig rig;
    pumpMessagesFor (100);
    ASSERT_EQ (rig.visualizer.getBuffer().getNumSamples(), 0);

    const auto shot = probe::snapshot (rig.visualizer);
    EXPECT_EQ (probe::inkBounds (shot), Rect (0, 99, 640, 2));
    EXPECT_TRUE (probe::near (shot.getPixelAt (320, 99), rig.lnf.accentColour));
    EXPECT_TRUE (probe::near (shot.getPixelAt (0, 100), rig.lnf.accentColour));
}

TEST (PlaybackVisualizer, EachSampleOfTheBlockIsOneTickWhoseHeightIsItsLevel)
{
    PictureRig rig;
    rig.processor.prepare (48000.0, 64);
    rig.processor.connectCapture();

    // 64 samples on 640 pixels: one tick per 10 pixels, 8 wide, centred at 10 i + 5. Half of a
    // tick's height is |sample| x 200 / 2, at least 0.0125 x 200 / 2 = 1.25 pixels.
    struct Case
    {
        float value;
        int firstRow, lastRow;
    };
    const Case cases[] = {
        { 0.0f, 99, 100 },   // silence: a tick 2.5 pixels high on the middle line
        { 0.5f, 50, 149 },
        { -0.5f, 50, 149 },   // the level, whatever the sign
        { 1.0f, 0, 199 },   // full scale reaches both edges
        { 4.0f, 0, 199 },
        { std::nanf (""), 99, 100 },   // not a number counts as silence
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const auto shot = rig.capture (c.value);

        EXPECT_EQ (rig.visualizer.getBuffer().getNumSamples(), 64);
        EXPECT_EQ (runsInRow (shot, 100), 64);

        for (int i : { 0, 31, 63 })
        {
            EXPECT_EQ (inkedRows (shot, 10 * i + 5), std::make_pair (c.firstRow, c.lastRow)) << "tick " << i;
            EXPECT_EQ (inkedRows (shot, 10 * i), std::make_pair (-1, -1)) << "gap before tick " << i;
            EXPECT_TRUE (probe::near (shot.getPixelAt (10 * i + 5, 100), rig.lnf.accentColour));
        }
    }
}

TEST (PlaybackVisualizer, ItsCopyFollowsTheProcessorsBlockSize)
{
    PictureRig rig;
    rig.processor.prepare (48000.0, 64);
    rig.processor.connectCapture();
    rig.capture (0.25f);

    rig.processor.prepare (48000.0, 128);
    rig.visualizer.setSize (1280, 200);
    const auto shot = rig.capture (0.75f);
    EXPECT_EQ (rig.visualizer.getBuffer().getNumSamples(), 128);
    EXPECT_EQ (rig.visualizer.getBuffer().getNumChannels(), 1);
    EXPECT_EQ (runsInRow (shot, 100), 128);
}

TEST (AppRecordingPage, ItsPictureTicksOnlyWhileThePageShows)
{
    PageRig rig;
    auto& visualizer = rig.page.getVisualizer();
    EXPECT_FALSE (visualizer.isTimerRunning());

    rig.page.setVisible (true);
    EXPECT_TRUE (visualizer.isTimerRunning());

    rig.page.setVisible (false);
    EXPECT_FALSE (visualizer.isTimerRunning());
}
