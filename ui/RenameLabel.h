#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  An in-place editing label that remembers how its editor closed.

    JUCE's Label calls onEditorHide before it takes the typed text (and Escape has already put the
    old text back into the editor by then), so a listener cannot tell a commit from a cancel by
    the label's text. Inside onEditorHide this label tells both: the text the editor held as it
    closed, and whether Escape closed it.
*/
class RenameLabel : public juce::Label
{
public:
    RenameLabel() = default;

    /** The editor's text as it closed; meaningful inside onEditorHide and after it. */
    const juce::String& getClosingText() const noexcept { return closingText; }

    /** True when the last editor was closed by Escape. */
    bool wasCancelled() const noexcept { return cancelled; }

protected:
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    juce::String closingText;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameLabel)
};
