/*
 * Builds the disclaimer popup: a read-only text of styled runs filling the space under the title,
 * with an Accept button at the bottom. The text is inserted once, in the constructor.
 * lookAndFeelChanged colours the controls and has the editor rebuild its content from the palette.
 * Accept stores the acceptance, saves the settings at once and closes the popup; the editor only
 * creates this popup at start while that setting is false.
 */
#include "DisclaimerPopup.h"

#include "Palette.h"

namespace
{
    // Passed as the size field of the heading runs and the body runs.
    constexpr float headingSize = 0.036f;
    constexpr float bodySize = 0.03f;
}

DisclaimerPopup::DisclaimerPopup()
{
    // The close button is wired as on other popups and then hidden at the end of construction.
    closeButton.onClick = [this] { closePage(); };
    addAndMakeVisible (disclaimerText);
    titleLabel.setText ("DISCLAIMER", juce::dontSendNotification);
    disclaimerText.setMultiLine (true, true);
    disclaimerText.setReadOnly (true);

    // The runs are inserted one after another at the caret, in the order getRuns returns them.
    for (const auto& run : getRuns())
        disclaimerText.insertTextAtCaret (run);

    closeButton.setVisible (false);

    addAndMakeVisible (acceptButton);
    acceptButton.onClick = [this] { accept(); };
    acceptButton.setButtonText ("Accept");

    // Lays out once now that all the children exist.
    resized();
}

DisclaimerPopup::~DisclaimerPopup() = default;

juce::Array<KVTextEditor::StylizedTextPlaceholder> DisclaimerPopup::getRuns()
{
    using Run = KVTextEditor::StylizedTextPlaceholder;

    return {
        Run { "Just going over a couple things before you get started :\n\n", 1, 1, headingSize },
        Run { "Quorvantel is a complete implementation of your operating systems browser (Edge for windows, Safari for Mac).\n", 0, 0, bodySize },
        Run { "KVAudio and your DAW manufacturer have no access to the contents inside of the web browser, including passwords or sensitive data.", 0, 0, bodySize },
        Run { "The web browser audio is constantly being captured for playback and recording purposes, but again, KVAudio and the DAW manufacturer have no access to this data.\n\n\n\n", 0, 0, bodySize },
        Run { "And now just some legal disclaimers : \n\n", 1, 1, headingSize },
        Run { "Quorvantel is a tool designed to facilitate the recording of web audio. Users are responsible for ensuring that their use of this tool complies with all applicable copyright laws and the terms of service of any websites from which audio is recorded. The developers of Quorvantel do not condone or encourage the recording of copyrighted material without permission. Any legal consequences arising from the misuse of this tool are the sole responsibility of the user. \n", 0, 0, bodySize },
    };
}

juce::Rectangle<int> DisclaimerPopup::boundsInWindow (juce::Rectangle<int> r)
{
    // Keeps the middle half of the width and trims a twentieth of the height from top and bottom.
    // A 1200 x 800 window gives 600 x 720 at (300, 40).
    return r.reduced (r.getWidth() / 4, r.getHeight() / 20);
}

void DisclaimerPopup::accept()
{
    settings->setProperty (SettingsManager::appStateSection, "disclaimerAccepted", true);
    // Saved immediately instead of waiting for the editor's destructor, which also saves.
    settings->save();
    closePage();
}

void DisclaimerPopup::lookAndFeelChanged()
{
    PopupPage::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    disclaimerText.setLookAndFeel (palette);
    disclaimerText.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    disclaimerText.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    acceptButton.setColour (juce::TextButton::buttonColourId, palette->accentColour);
    acceptButton.setColour (juce::TextButton::textColourOnId, palette->darkControlColour);

    // Fonts and colours follow the palette.
    disclaimerText.rebuildContent();
}

void DisclaimerPopup::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void DisclaimerPopup::resized()
{
    auto area = getLocalBounds();
    createTitleArea (area);
    area.reduce (10, 10);

    const auto h = area.getHeight();
    // The button is at least 50 pixels tall, a fifteenth of the height on tall popups, and never
    // taller than the whole area: h = 600 gives 50, h = 900 gives 60.
    acceptButton.setBounds (area.removeFromBottom (juce::jmin (h, juce::jmax (50, h / 15))));
    disclaimerText.setBounds (area);
}
