/*
 * Drives the address field: a JUCE Label whose edits become addresses loaded in the WebView, with
 * the search icon swapped for a spinner while a load runs. editorShown records the text at edit
 * start, and editorHidden keeps the edit and fires onTextEntered, from which submit compares the
 * two. showPageAddress ends the loading state when a page arrives. Colours and font come from the
 * look-and-feel only when it is a Palette.
 */
#include "SearchBar.h"

#include <FontScale.h>
#include <Palette.h>

namespace
{
    bool startsWithScheme (const juce::String& text)
    {
        const auto separator = text.indexOf ("://");

        if (separator <= 0)
            return false;

        const auto scheme = text.substring (0, separator);
        return juce::CharacterFunctions::isLetter (scheme[0])
            && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-");
    }

    // Splits on spaces, escapes each word as a URL parameter and joins the words with '+'.
    juce::String formEncode (const juce::String& query)
    {
        juce::StringArray words;
        words.addTokens (query, " ", {});

        for (auto& word : words)
            word = juce::URL::addEscapeChars (word, true);

        return words.joinIntoString ("+");
    }
}

SearchBar::SearchBar()
{
    addAndMakeVisible (urlLabel);
    urlLabel.setEditable (true, false, false);
    urlLabel.getProperties().set ("styleType", "searchBar");
    urlLabel.getProperties().set ("useLowerCase", true);
    urlLabel.addListener (this);

    searchButton.icon.setPath (icons->searchIcon->getOutlineAsPath());
    addAndMakeVisible (searchButton);

    addChildComponent (spinner);
    spinner.setInterceptsMouseClicks (false, false);
}

SearchBar::~SearchBar()
{
    urlLabel.removeListener (this);
}

juce::String SearchBar::toAddress (const juce::String& typed)
{
    if (typed.isEmpty())
        return {};

    const auto address = typed.containsChar ('.') ? typed : searchAddress + formEncode (typed);
    return startsWithScheme (address) ? address : "https://" + address;
}

juce::String SearchBar::submit (choc::ui::WebView& browser)
{
    // While the editor is open its text is the current one; after editorHidden the label may not
    // hold the edit yet, so the copy kept there is used.
    const auto typed = urlLabel.getCurrentTextEditor() != nullptr ? urlLabel.getCurrentTextEditor()->getText()
                                                                  : enteredText;
    const auto address = toAddress (typed);

    // Text unchanged since editing began returns empty and loads nothing, so leaving the field
    // without typing does not reload the page.
    if (address.isEmpty() || typed == textBeforeEdit)
        return {};

    showLoading();
    browser.navigate (address.toStdString());
    return address;
}

void SearchBar::openBookmark (choc::ui::WebView& browser, const juce::String& url)
{
    showLoading();
    browser.navigate (url.toStdString());
}

void SearchBar::showPageAddress (const juce::String& url)
{
    textBeforeEdit = urlLabel.getText();
    urlLabel.setText (url, juce::dontSendNotification);
    spinner.setVisible (false);
    spinner.stopTimer();
    searchButton.setVisible (true);
}

void SearchBar::showLoading()
{
    spinner.setVisible (true);
    searchButton.setVisible (false);
    spinner.start();
}

void SearchBar::editorShown (juce::Label*, juce::TextEditor& editor)
{
    if (onEditStart != nullptr)
        onEditStart();

    if (palette != nullptr)
    {
        // The selection highlight uses the accent colour at half opacity.
        editor.setColour (juce::TextEditor::highlightColourId, palette->accentColour.withAlpha ((juce::uint8) 0x80));
        editor.setColour (juce::CaretComponent::caretColourId, palette->accentColour);
    }

    textBeforeEdit = urlLabel.getText();
    enteredText = textBeforeEdit;
    editor.setJustification (juce::Justification::centredLeft);
}

void SearchBar::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    enteredText = editor.getText();

    if (onTextEntered != nullptr)
        onTextEntered();
}

void SearchBar::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    searchButton.icon.setFill (palette->accentColour);
    urlLabel.setFont (palette->mainFont);
    urlLabel.setColour (juce::Label::backgroundColourId, palette->controlColour);
    urlLabel.setColour (juce::Label::textColourId, palette->brightTextColour);
    urlLabel.setColour (juce::Label::textWhenEditingColourId, palette->brightTextColour);
    urlLabel.setColour (juce::Label::outlineColourId, palette->outlineColour);
    // An outline with zero alpha, so no outline shows while editing.
    urlLabel.setColour (juce::Label::outlineWhenEditingColourId, palette->accentColour.withAlpha ((juce::uint8) 0));
}

void SearchBar::paint (juce::Graphics&)
{
}

void SearchBar::resized()
{
    const auto w = getWidth(), h = getHeight();

    urlLabel.setBounds (0, 0, w, h);
    FontScale::scale (urlLabel, 0.5);

    // The button is square, as wide as the bar is high, unless the bar is narrower. The spinner
    // sits inside it, inset by a quarter of the height and clamped at zero: w=300 and h=40 give a
    // 40x40 button at x=260 and a 20x20 spinner at (270, 10).
    const auto s = juce::jmin (w, h);
    searchButton.setBounds (w - s, 0, s, h);

    const auto d = h / 4;
    const auto b = searchButton.getBounds();
    spinner.setBounds (b.getX() + d, b.getY() + d, juce::jmax (b.getWidth() - 2 * d, 0), juce::jmax (b.getHeight() - 2 * d, 0));
}
