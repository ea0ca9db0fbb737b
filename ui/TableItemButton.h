#pragma once

#include "RenameLabel.h"

#include <SampleManager.h>

#include <functional>
#include <optional>

class Palette;

/*  The name cell of a sample table row: a button showing the file's name that opens the row's
    menu when clicked, selects its row when pressed or dragged (a press that becomes a drag is
    never a click), and renames through a hidden in-place editor.

    The rename is handed on after the editor has closed completely, on a later turn of the message
    loop: JUCE's label still works on itself after it tells that its editor is hiding.
*/
class TableItemButton : public juce::TextButton
{
public:
    TableItemButton();
    ~TableItemButton() override;

    /** Shows the rename editor over the button; the button's text is cleared while it is open. */
    void showRenameEditor();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void resized() override;

    std::function<void (int)> onDragged;
    std::function<void (int)> onPressed;
    std::function<void (TableItemButton*)> onNameClicked;

    /** The typed name after Return or a focus change; an empty name after Escape, which renames
        nothing. */
    std::function<void (TableItemButton*, const juce::String&)> onRename;

    int row = -1;
    bool isDragging = false;

    /** A copy of the row's entry, rebound on every refresh of the table. */
    std::optional<SampleInfoItem> item;

    Palette* palette = nullptr;
    RenameLabel renameLabel;

protected:
    using juce::TextButton::clicked;
    void clicked (const juce::ModifierKeys&) override;

private:
    void styleEditor();
    void editorClosed();
    void finishRename (const juce::String& newName, bool cancelled);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableItemButton)
};
