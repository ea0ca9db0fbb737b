/*
 * Fills a read-only multi-line editor with the credits, one heading or indented row at a time,
 * each in its own palette font. setupText clears and rewrites the whole text. Both
 * lookAndFeelChanged and resized call it, so a new palette or a new size writes the text again,
 * with indents scaled by the palette.
 */
#include "CreditsPage.h"

#include "Palette.h"

namespace
{
    juce::String creditRow (const char* text)
    {
        // Each row begins two line breaks down with an indented dash, so consecutive rows are
        // separated by a blank line.
        return juce::String ("\n\n    - ") + text;
    }
}

CreditsPage::CreditsPage()
{
    addAndMakeVisible (creditsText);
    creditsText.setMultiLine (true);
    creditsText.setReadOnly (true);
    lookAndFeelChanged();
}

CreditsPage::~CreditsPage() = default;

void CreditsPage::setupText()
{
    if (palette == nullptr)
        return;

    // clear() also forgets the undo history.
    creditsText.clear();

    // Indents scale with the UI: 15 pixels at scale 1, and 22 at scale 1.5.
    const auto indent = (int) (15.0f * palette->uiScale);
    creditsText.setIndents (indent, indent);

    const juce::Font* const bold = &palette->boldFont;
    const juce::Font* const main = &palette->mainFont;

    const std::pair<juce::String, const juce::Font*> pieces[] {
        { "Lead Programmer / Creator", bold },
        { creditRow ("The author of Quorvantel (KVAudio)") + "\n\n\n", main },
        { "Other Shoutouts", bold },
        { creditRow ("The music-production community and its video channel, where this program found its first users"), main },
        { creditRow ("The regular of the community's live stream who first proposed the idea"), main },
        { creditRow ("The community member who convinced the author to finish the project"), main },
        { creditRow ("The beta tester who listened to every one of the author's development reports"), main },
        { creditRow ("Our user-interface consultant, for the look of every page"), main },
        { creditRow ("The developer of a fellow audio-metering application, for help with the Mac implementation"), main },
        { creditRow ("A developer on a code-hosting site, for sharing what they knew about the Windows implementation"), main },
        { creditRow ("The author of choc, the library our web view grew from"), main },
        { "\n\n    - Anyone that beta tested\n\n\n", main },
    };

    // The colour and font are set before each insert, so each piece is written in its own style.
    for (auto& [text, font] : pieces)
    {
        creditsText.setColour (juce::TextEditor::textColourId, palette->brightTextColour);
        creditsText.setFont (*font);
        // Calls juce::TextEditor's version by name, so any override in KVTextEditor is bypassed
        // here.
        creditsText.juce::TextEditor::insertTextAtCaret (text);
    }
}

void CreditsPage::lookAndFeelChanged()
{
    auto* p = dynamic_cast<Palette*> (&getLookAndFeel());

    if (p == nullptr)
        return;

    palette = p;
    creditsText.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    creditsText.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setupText();
}

void CreditsPage::resized()
{
    creditsText.setBounds (getLocalBounds());
    setupText();
}
