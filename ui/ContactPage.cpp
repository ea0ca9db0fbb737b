/*
 * Builds the contact tab: a row of five link buttons across the top and the contact form's web
 * view below. Each button opens its address in the desktop's browser and is disabled when that
 * address is empty. The palette colours the buttons and the form's scroll bars, and every finished
 * load in the view applies that style again.
 */
#include "ContactPage.h"

#include "DesktopOpener.h"
#include "MakerForm.h"
#include "Palette.h"

ContactPage::ContactPage (const MakerAddresses& addresses)
{
    addAndMakeVisible (webViewer);
    webViewer.addListener (this);
    MakerForm::show (webViewer, addresses.getContactForm(), "Contact form");

    setUpLinkButton (chatServerButton, "KVAudio Discord", *icons->chatIcon, addresses.chatServer);
    setUpLinkButton (websiteButton, "KVAudio Website", *icons->discIcon, addresses.website);
    setUpLinkButton (photoProfileButton, "Instagram", *icons->photoIcon, addresses.photoProfile);
    setUpLinkButton (messageProfileButton, "X / Twitter", *icons->messageIcon, addresses.messageProfile);
    setUpLinkButton (videoChannelButton, "Youtube", *icons->videoSiteIcon, addresses.videoChannel);

    // Applies the palette now if one is already set; otherwise the colours are applied at a later
    // look-and-feel change.
    lookAndFeelChanged();
}

ContactPage::~ContactPage()
{
    webViewer.removeListener (this);
}

void ContactPage::setUpLinkButton (IconTextButton& button, const juce::String& text, const juce::Drawable& icon,
                                   const juce::String& address)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.icon.setPath (icon.getOutlineAsPath());
    button.setEnabled (address.isNotEmpty());
    // The address is captured by value, so the click handler still has it after the arguments are
    // gone.
    button.onClick = [address]
    {
        // What the browser makes of it is the desktop's business.
        DesktopOpener::openUrl (juce::URL (address));
    };
}

void ContactPage::lookAndFeelChanged()
{
    auto* p = dynamic_cast<Palette*> (&getLookAndFeel());

    if (p == nullptr)
        return;

    palette = p;

    // Each button is given the palette as its own look-and-feel, so it does not rely on inheriting
    // it from the parent.
    for (auto* button : { &chatServerButton, &websiteButton, &photoProfileButton, &messageProfileButton, &videoChannelButton })
    {
        button->setLookAndFeel (p);
        button->setColour (paletteColour3Id, p->accentColour);
        button->setColour (paletteColour9Id, p->accentColour);
        button->setColour (juce::TextButton::buttonColourId, p->controlColour);
    }

    MakerForm::styleScrollbars (webViewer, *p);
}

void ContactPage::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void ContactPage::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The button margin follows the palette's UI scale: 3 pixels at scale 1, and 4 at scale 1.5
    // after truncation.
    const auto m = palette != nullptr ? (int) (3.0f * palette->uiScale) : 3;
    const auto rowHeight = juce::jmin (h, h / 14);
    const auto cellWidth = w / 5;

    juce::Rectangle<int> row (0, 0, w, rowHeight);

    // The buttons are placed in this order, not in declaration order. For w = 1000 and h = 700:
    // rowHeight 50, cells 200 wide, and buttons 194 wide at x = 3, 203, 403 and so on.
    for (auto* button : { &websiteButton, &chatServerButton, &photoProfileButton, &messageProfileButton, &videoChannelButton })
    {
        const auto cell = row.removeFromLeft (juce::jmin (cellWidth, row.getWidth()));
        button->setBounds (cell.getX() + m, 0, juce::jmax (0, cell.getWidth() - 2 * m), juce::jmax (0, rowHeight));
    }

    const auto rest = h - rowHeight;
    // The web view starts a fortieth of the remaining height below the row: rest 650 and gap 16
    // give y = 66 and height 634.
    const auto gap = juce::jmin (rest, rest / 40);
    webViewer.setBounds (0, rowHeight + gap, w, rest - gap);
}

void ContactPage::sourceChanged (std::wstring)
{
    lookAndFeelChanged();
}
