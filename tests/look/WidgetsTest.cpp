/*
 * Checks three widgets by painting them with probe::snapshot. UnderlineTitleLabel draws a faint
 * full-width bottom line with an accent stretch as long as its text. Divider takes its colour only
 * from itself, not from its parent, and falls back to black. LoadingComponent draws nothing until
 * started, then advances a frame on each timer tick and wraps after 31 frames.
 */
#include "Probe.h"

#include <Divider.h>
#include <LoadingComponent.h>
#include <ModernLNF.h>
#include <UnderlineTitleLabel.h>

using probe::near;

TEST (UnderlineTitleLabel, AccentAsLongAsTheTextOverAFaintLine)
{
    ModernLNF lnf;
    UnderlineTitleLabel label;
    label.setSize (400, 40);
    // With no look-and-feel set, the label paints a fixed colour.
    EXPECT_TRUE (near (probe::snapshot (label).getPixelAt (10, 10), juce::Colour (0xffffc0cb)));

    label.setLookAndFeel (&lnf);
    label.setText ({}, juce::dontSendNotification);
    auto image = probe::snapshot (label);
    // Empty text gives no accent at the start of the bottom row, though the faint line still
    // reaches the right edge.
    EXPECT_FALSE (near (image.getPixelAt (0, 39), lnf.accentColour, 40));
    EXPECT_GT (image.getPixelAt (390, 39).getAlpha(), 0);        // the faint full-width line

    label.setText ("audio", juce::dontSendNotification);
    image = probe::snapshot (label);
    // The text's right edge is measured in the top 30 rows only, so the line in row 39 is left
    // out; the accent must end within a few pixels of it.
    const auto textRight = probe::inkBounds (image.getClippedImage ({ 0, 0, 400, 30 })).getRight();
    EXPECT_TRUE (near (image.getPixelAt (2, 39), lnf.accentColour, 40));
    EXPECT_TRUE (near (image.getPixelAt (textRight - 3, 39), lnf.accentColour, 40));
    EXPECT_FALSE (near (image.getPixelAt (textRight + 4, 39), lnf.accentColour, 40));
    EXPECT_EQ (label.getText(), "audio");

    label.setLookAndFeel (nullptr);
}

TEST (Divider, OwnColourOrBlack)
{
    juce::Component parent;
    Divider divider;
    parent.addAndMakeVisible (divider);
    divider.setSize (10, 10);
    parent.setColour (Divider::backgroundColourId, juce::Colours::red);

    // The parent's red override is not inherited, so the default black shows.
    EXPECT_EQ (probe::snapshot (divider).getPixelAt (5, 5), juce::Colours::black);

    divider.setColour (Divider::backgroundColourId, juce::Colours::blue);
    EXPECT_EQ (probe::snapshot (divider).getPixelAt (5, 5), juce::Colours::blue);
}

TEST (LoadingComponent, BlankUntilStartedThenTurnsAndWraps)
{
    ModernLNF lnf;
    LoadingComponent spinner;
    spinner.setLookAndFeel (&lnf);
    spinner.setSize (60, 60);

    EXPECT_TRUE (probe::isEmpty (probe::snapshot (spinner)));

    spinner.start();
    EXPECT_TRUE (spinner.isTimerRunning());
    // start runs a 33 ms timer, and the first frame is drawn in the bright text colour.
    EXPECT_EQ (spinner.getTimerInterval(), 33);

    const auto first = probe::snapshot (spinner);
    EXPECT_TRUE (near (probe::strongest (first), lnf.brightTextColour, 4));

    for (int tick = 0; tick < 15; ++tick)
        spinner.timerCallback();

    EXPECT_EQ (spinner.getFrame(), 15);
    const auto turned = probe::snapshot (spinner);
    bool differs = false;

    for (int y = 0; y < 60 && ! differs; ++y)
        for (int x = 0; x < 60 && ! differs; ++x)
            differs = first.getPixelAt (x, y) != turned.getPixelAt (x, y);

    EXPECT_TRUE (differs);

    for (int tick = 15; tick < 31; ++tick)
        spinner.timerCallback();

    // Frames run from 0 to 30, so 31 ticks wrap back to 0.
    EXPECT_EQ (spinner.getFrame(), 0);     // 31 ticks: back at the start

    spinner.stopTimer();
    EXPECT_TRUE (probe::isEmpty (probe::snapshot (spinner)));
    spinner.timerCallback();
    spinner.start();
    // One stray callback and a restart give frame 1, so start does not reset the frame count.
    EXPECT_EQ (spinner.getFrame(), 1);     // a restart continues

    spinner.setLookAndFeel (nullptr);
}
