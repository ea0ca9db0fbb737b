/*
 * Turns styled runs into text in the underlying editor. Each run's font and colour indices are
 * looked up in the current palette, its size becomes a height, and its text is inserted at the
 * caret. The runs are kept so that rebuildContent can replay them after a resize. The palette
 * pointer is set only in lookAndFeelChanged, so until then every run gets the default font and
 * white text.
 */
#include "KVTextEditor.h"

#include "Fonts.h"
#include "Palette.h"

// Password character 0 means the text is shown as is.
KVTextEditor::KVTextEditor()
    : juce::TextEditor ({}, 0)
{
}

KVTextEditor::~KVTextEditor() = default;

juce::Font KVTextEditor::fontFor (int fontIndex) const
{
    if (palette != nullptr)
    {
        switch (fontIndex)
        {
            case 0:  return palette->mainFont;
            case 1:  return palette->boldFont;
            case 2:  return palette->demiBoldFont;
            case 3:  return Fonts::WingDings();
            default: break;
        }
    }

    return {};
}

juce::Colour KVTextEditor::colourFor (int colourIndex) const
{
    if (palette != nullptr)
    {
        switch (colourIndex)
        {
            case 0:  return palette->textColour;
            case 1:  return palette->brightTextColour;
            case 2:  return palette->accentColour;
            case 3:  return palette->accentColour2;
            case 4:  return palette->controlColour;
            case 5:  return palette->controlColour2;
            case 6:  return palette->darkControlColour;
            default: break;
        }
    }

    return juce::Colours::white;
}

void KVTextEditor::insertTextAtCaret (const StylizedTextPlaceholder& run)
{
    placeholders.add (run);
    internalInsertTextAtCaret (run);
}

void KVTextEditor::internalInsertTextAtCaret (const StylizedTextPlaceholder& run)
{
    auto font = fontFor (run.fontIndex);

    // Example: size 0.5 in a 40-pixel-high editor gives a 20-pixel font, and size 14 with a ui
    // scale of 1.5 gives 21. A size above 1 with no palette keeps the font's own height and does
    // not mark the editor for rebuilding.
    if (run.size > 0.0f && run.size <= 1.0f)
    {
        font.setHeight (run.size * (float) getHeight());
        // Once set, this flag stays true, so every later resize replays all runs.
        hasSizedRun = true;
    }
    else if (run.size > 1.0f && palette != nullptr)
    {
        font.setHeight (run.size * palette->uiScale);
        hasSizedRun = true;
    }

    // The underlying editor applies font and text colour only to text inserted after these calls,
    // so they must come before the insertion.
    setFont (font);
    setColour (juce::TextEditor::textColourId, colourFor (run.colourIndex));
    juce::TextEditor::insertTextAtCaret (run.text);
}

void KVTextEditor::rebuildContent()
{
    // Removes everything without undo, lays out the empty text and forgets the undo history.
    clear();
    repaint();

    // Replaying from the emptied editor, with the caret moving on after each insertion, puts the
    // runs back in reading order. Fractional heights are worked out again from the new editor
    // height.
    for (const auto& run : placeholders)
        internalInsertTextAtCaret (run);
}

void KVTextEditor::resized()
{
    juce::TextEditor::resized();

    // Runs without a size don't depend on the editor's height, so a resize with no sized runs
    // leaves the text alone.
    if (hasSizedRun)
        rebuildContent();
}

void KVTextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    // Null when the look-and-feel is not a Palette. Text already inserted keeps its old fonts and
    // colours until the next rebuild.
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}
