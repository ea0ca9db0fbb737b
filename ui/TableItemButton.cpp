/*
 * Implements the name button. Presses and drags report the row through onPressed and onDragged,
 * and a click that was not a drag goes to onNameClicked. A rename goes from showRenameEditor
 * through the label's editor callbacks and a deferred finishRename to onRename. The label covers
 * the whole button and is visible only while its editor is open.
 */
#include "TableItemButton.h"

#include <Palette.h>

TableItemButton::TableItemButton()
{
    addChildComponent (renameLabel);
    // Neither a single nor a double click opens the editor, so only showRenameEditor does; losing
    // focus keeps the typed text.
    renameLabel.setEditable (true, false, false);
    renameLabel.onEditorShow = [this] { styleEditor(); };
    renameLabel.onEditorHide = [this] { editorClosed(); };
}

TableItemButton::~TableItemButton() = default;

void TableItemButton::showRenameEditor()
{
    renameLabel.setVisible (true);
    renameLabel.showEditor();
    // Cleared so the old name does not show behind the editor.
    setButtonText ({});
    repaint();
}

void TableItemButton::styleEditor()
{
    auto* editor = renameLabel.getCurrentTextEditor();

    if (editor == nullptr)
        return;

    editor->setJustification (juce::Justification::centredLeft);

    // Without a palette, only the justification is set.
    if (palette == nullptr)
        return;

    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, palette->brightTextColour);
    editor->setColour (juce::CaretComponent::caretColourId, palette->accentColour);
    // The font is half the label's height, by integer division: 31 px gives 15.
    editor->applyFontToAllText (palette->mainFont.withHeight ((float) (renameLabel.getHeight() / 2)));
}

void TableItemButton::editorClosed()
{
    renameLabel.setVisible (false);

    // The label is still in the middle of closing its editor: the rename (which reloads the table)
    // waits for the next turn of the message loop.
    juce::MessageManager::callAsync ([button = juce::Component::SafePointer<TableItemButton> (this),
                                      typed = renameLabel.getClosingText(),
                                      cancelled = renameLabel.wasCancelled()]
    {
        if (button != nullptr)
            button->finishRename (typed, cancelled);
    });
}

void TableItemButton::finishRename (const juce::String& newName, bool cancelled)
{
    if (! cancelled)
    {
        renameLabel.setText (newName, juce::dontSendNotification);
        setButtonText (newName);
    }

    // onRename runs in both cases; after a cancel the text is left as it was and the name passed
    // on is empty.
    if (onRename != nullptr)
        onRename (this, cancelled ? juce::String() : newName);
}

void TableItemButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);

    if (onPressed != nullptr)
        onPressed (row);
}

void TableItemButton::mouseDrag (const juce::MouseEvent&)
{
    // Marks the gesture as a drag so that clicked() ignores it; each drag move reports the row
    // again.
    isDragging = true;

    if (onDragged != nullptr)
        onDragged (row);
}

void TableItemButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
    // The base mouseUp may call clicked(), which must still see the drag, so the flag is cleared
    // only afterwards.
    isDragging = false;
}

void TableItemButton::clicked (const juce::ModifierKeys&)
{
    if (isDragging)
        return;

    juce::TextButton::clicked();

    if (onNameClicked != nullptr)
        onNameClicked (this);
}

void TableItemButton::resized()
{
    renameLabel.setBounds (getLocalBounds());
}

void TableItemButton::lookAndFeelChanged()
{
    // Null when the look and feel is not a Palette, which leaves the editor mostly unstyled.
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}
