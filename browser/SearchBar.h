#pragma once

#include "WebView.h"

#include <IconButton.h>
#include <Icons.h>
#include <LoadingComponent.h>

class Palette;

/** The address field above the browser: one editable line showing the page's address, with a
    search icon at its right end that a spinner replaces while a page loads.

    The main window binds the navigation actions: submit() when editing ends, openBookmark()
    for a bookmark click, showPageAddress() when a page has loaded.
*/
class SearchBar : public juce::Component,
                  private juce::Label::Listener
{
public:
    SearchBar();
    ~SearchBar() override;

    /** The address that typed text leads to: a web search for text without a dot (its words
        form-encoded), otherwise the text, with "https://" in front unless it starts with a
        scheme already. Empty for empty text.
    */
    static juce::String toAddress (const juce::String& typed);

    /** Loads what was typed, unless it is empty or unchanged since editing began; shows the
        spinner while it loads. Returns the address loaded, or an empty text.
    */
    juce::String submit (choc::ui::WebView& browser);

    /** Loads a bookmark's address (always, even when it is open), showing the spinner. */
    void openBookmark (choc::ui::WebView& browser, const juce::String& url);

    /** A page has finished loading: shows its address and the search icon again. */
    void showPageAddress (const juce::String& url);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called when editing ends; the main window submits from here. */
    std::function<void()> onTextEntered;

    /** Called when editing starts. */
    std::function<void()> onEditStart;

    juce::SharedResourcePointer<Icons> icons;
    juce::Label urlLabel;

    /** The label's text when editing began, or the text a page change replaced. */
    juce::String textBeforeEdit;

    IconButton searchButton;
    LoadingComponent spinner;

    static constexpr const char* searchAddress = "https://www.google.com/search?q=";

private:
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void showLoading();

    Palette* palette = nullptr;

    // The label takes an edit only after its hide notification, so the edit is kept from there.
    juce::String enteredText;

    JUCE_DECLARE_NON_COPYABLE (SearchBar)
};
