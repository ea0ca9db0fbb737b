/*
 * Lays out and draws the page that replaces the browser while a desktop application is captured: a
 * rounded panel holding a caption, the application's icon and its name, with the sound visualizer
 * filling the middle half of the space below. The page's visibility drives the visualizer's timer,
 * and the palette drives the labels' fonts and colours. resized computes the panel and icon
 * rectangles that paint later uses. setCurrentApp only stores the record and sets the name label,
 * so the icon appears on the next repaint.
 */
#include "AppRecordingPage.h"

#include "FontScale.h"
#include "Palette.h"

AppRecordingPage::AppRecordingPage (NewProjectAudioProcessor& processor)
    : visualizer (processor)
{
    addAndMakeVisible (nowListeningLabel);
    addAndMakeVisible (visualizer);
    addAndMakeVisible (appNameLabel);
    // No visibility change has fired yet, so this starts or stops the visualizer to match the
    // visibility the page has just after construction.
    visibilityChanged();
}

AppRecordingPage::~AppRecordingPage() = default;

void AppRecordingPage::visibilityChanged()
{
    // The picture ticks only while it can be seen: the page is hidden while the browser is the
    // target.
    if (isVisible())
        visualizer.startTimer (PlaybackVisualizer::frameIntervalMs);
    else
        visualizer.stopTimer();
}

void AppRecordingPage::setCurrentApp (const DesktopAppInfo& app)
{
    currentApp = app;
    appNameLabel.setText (app.displayName, juce::dontSendNotification);
}

void AppRecordingPage::lookAndFeelChanged()
{
    Page::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    nowListeningLabel.setFont (palette->mainFont);
    nowListeningLabel.setColour (juce::Label::textColourId, palette->textColour);
    appNameLabel.setFont (palette->boldFont);
    appNameLabel.setColour (juce::Label::textColourId, palette->brightTextColour);
    // Lays out again so that FontScale::scale is applied to the newly set fonts at the current
    // label sizes.
    resized();
}

void AppRecordingPage::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    // The header band takes a tenth of what is left under a top gap of W / 80. For W = 800 and H =
    // 600: top 10, rest 590, header 59, below 531, margin 20, textWidth 760.
    const auto top = juce::jmin (H, W / 80);
    const auto rest = H - top;
    const auto header = juce::jmin (rest, rest / 10);
    const auto below = rest - header;

    const auto margin = W / 40;
    const auto textWidth = juce::jmax (0, W - 2 * margin);

    // The panel reaches 10 pixels past the header band, so in the example it is {0, 10, 800, 69}.
    panelBounds = { 0, top, W, juce::jmax (0, header + 10) };

    // The caption takes the upper half of the header, and the icon and name share the lower half:
    // labelHeight 29 and lower 30 in the example.
    const auto labelHeight = header / 2;
    const auto lower = header - labelHeight;
    nowListeningLabel.setBounds (margin, top, textWidth, labelHeight);
    FontScale::scale (nowListeningLabel, 0.4);

    // The icon is a square with the lower band's height, and is narrowed only when the text width
    // is smaller: {20, 39, 30, 30} in the example.
    iconBounds = { margin, top + labelHeight, juce::jmin (textWidth, lower), lower };

    const auto iconWidth = iconBounds.getWidth();
    // A gap of at most 7 pixels separates the icon from the name, so the name starts at x = 20 +
    // 30 + 7 = 57 and is 723 wide.
    const auto gap = juce::jmin (textWidth - iconWidth, 7);
    appNameLabel.setBounds (margin + iconWidth + gap, top + labelHeight, textWidth - iconWidth - gap, lower);
    FontScale::scale (appNameLabel, 1.0);

    // The visualizer takes the middle half of the space below the header: quarter 132, so y = 10 +
    // 59 + 132 = 201 and height 531 - 264 = 267.
    const auto quarter = below / 4;
    visualizer.setBounds (0, top + header + quarter, W, juce::jmax (0, below - 2 * quarter));
}

void AppRecordingPage::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    // The panel is inset by an 80th of its width on each side, which is 10 pixels for an 800-wide
    // panel.
    const auto inset = panelBounds.getWidth() / 80;
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (juce::Rectangle<int> (panelBounds.getX() + inset, panelBounds.getY(),
                                                  juce::jmax (0, panelBounds.getWidth() - 2 * inset),
                                                  panelBounds.getHeight())
                                .toFloat(),
                            palette->cornerRadius);

    // Fills the icon area keeping the icon's proportions; it may reach beyond the area.
    if (currentApp.icon.isValid() && ! iconBounds.isEmpty())
        g.drawImage (currentApp.icon, iconBounds.toFloat(), juce::RectanglePlacement::fillDestination);
}
