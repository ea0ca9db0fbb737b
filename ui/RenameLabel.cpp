/*
 * Tracks how each edit ends: the cancel flag clears as an editor opens and is set by Escape.
 */
#include "RenameLabel.h"

void RenameLabel::editorShown (juce::TextEditor* textEditor)
{
    cancelled = false;
    juce::Label::editorShown (textEditor);
}

void RenameLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    // Read before the base class acts, while the editor still holds its text.
    closingText = textEditor != nullptr ? textEditor->getText() : getText();
    juce::Label::editorAboutToBeHidden (textEditor);
}

void RenameLabel::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    cancelled = true;
    juce::Label::textEditorEscapeKeyPressed (textEditor);
}
