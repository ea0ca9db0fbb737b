/*
 * Builds the about popup from three sub pages, each registered through createSubPage and each
 * reached by a tab button whose index follows the order of registration. The first tab is clicked
 * at once, so a page shows from the start. lookAndFeelChanged caches the palette that paint needs,
 * and resized lays out the tabs, the page and the close button in proportion to the popup's size.
 */
#include "AboutPage.h"

#include "Palette.h"

AboutPage::AboutPage (const MakerAddresses& addresses)
{
    setOpaque (false);

    creditsPage = std::make_shared<CreditsPage>();
    bugReportPage = std::make_shared<BugReportPage> (addresses);
    contactPage = std::make_shared<ContactPage> (addresses);

    // Registration order sets the indices the buttons use: contact 0, bug report 1, credits 2.
    createSubPage (contactPage);
    createSubPage (bugReportPage);
    createSubPage (creditsPage);

    createSubPageButton ("Contact", 0);
    createSubPageButton ("Bug Report", 1);
    createSubPageButton ("Credits", 2);

    // Clicking the first tab selects the contact page.
    tabButtons.getFirst()->triggerClick();
}

AboutPage::~AboutPage() = default;

void AboutPage::lookAndFeelChanged()
{
    // With a look-and-feel other than a Palette, palette stays null and paint draws nothing.
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    closeButton.font = palette->mainFont;
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
}

void AboutPage::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void AboutPage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // A 5% margin on every side: 800 by 600 gives an area of (40, 30, 720, 540).
    juce::Rectangle<int> area (w / 20, h / 20, juce::jmax (0, w - 2 * (w / 20)), juce::jmax (0, h - 2 * (h / 20)));
    setupPageButtonBounds (area);

    // For a height of 600: s = 40; the box spans 40 pixels, is inset by 5 on each side, and gives
    // a 30 by 30 button with a 24-pixel font.
    const auto s = h / 15;
    const juce::Rectangle<int> box (w - juce::jmin (w, s), 0, juce::jmin (w, s), juce::jmin (h, s));
    const auto bw = box.getWidth();
    const auto bh = box.getHeight();
    closeButton.setBounds (box.getX() + bw / 8, box.getY() + bh / 8,
                           juce::jmax (0, bw - 2 * (bw / 8)), juce::jmax (0, bh - 2 * (bh / 8)));
    closeButton.font.setHeight (juce::jmax (1.0f, 0.8f * (float) closeButton.getHeight()));

    if (currentSubPage != nullptr)
        currentSubPage->setBounds (area);
}
