/*
 * Fills a generic table with sample rows: play and name cells get reused PlayButton and
 * TableItemButton components, length cells paint formatted text, and everything else falls back to
 * the base table. Name buttons send clicks to onItemMenu and renames to renameItem, which moves
 * the file, rewrites its entries in the catalogue and session trees, saves, then reloads every
 * catalogued sample. Mouse events from the table's children reach this chart, so a press records
 * its position and a later moved drag exports the selected row's file until the mouse is released.
 */
#include "SampleChart.h"

#include "PlayButton.h"

#include <FileMover.h>
#include <FileRevealer.h>
#include <Palette.h>
#include <TimeManager.h>

#include <cerrno>
#include <cstring>

namespace
{
    // Replaces the catalogue entry of oldPath in the list, at the same place, by one for newPath.
    void moveEntry (juce::ValueTree list, const juce::String& oldPath, const juce::String& newPath)
    {
        // Entries are children whose type is the file's full path, so a rename needs a new child;
        // an absent entry leaves the list unchanged.
        const auto entry = list.getChildWithName (juce::Identifier (oldPath));

        if (! entry.isValid())
            return;

        juce::ValueTree moved { juce::Identifier (newPath) };
        moved.copyPropertiesAndChildrenFrom (entry, nullptr);
        moved.setProperty ("filePath", newPath, nullptr);

        // The index is read before removal so the replacement takes the old place: an entry at
        // index 2 is removed and the new one added back at 2.
        const auto index = list.indexOf (entry);
        list.removeChild (index, nullptr);
        list.addChild (moved, index, nullptr);
    }
}

SampleChart::SampleChart (NewProjectAudioProcessor& processorToUse)
    : processor (&processorToUse)
{
    // Listens deeply, so presses and drags on any cell reach mouseDown and mouseDrag.
    table.addMouseListener (this, true);
}

SampleChart::~SampleChart()
{
    // Removed so the table keeps no listener pointing at a chart being destroyed.
    table.removeMouseListener (this);
}

juce::Component* SampleChart::refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                       juce::Component* existingComponentToUpdate)
{
    // Rows outside the data, and the other columns, are left to the base table.
    if (juce::isPositiveAndBelow (rowNumber, data.size()))
    {
        if (columnId == playColumnId)
            return refreshPlayButton (data.getReference (rowNumber), existingComponentToUpdate);

        if (columnId == nameColumnId)
            return refreshNameButton (rowNumber, existingComponentToUpdate);
    }

    return TableComponent::refreshComponentForCell (rowNumber, columnId, isRowSelected, existingComponentToUpdate);
}

juce::Component* SampleChart::refreshPlayButton (const SampleInfoItem& item, juce::Component* existing)
{
    // The table hands over the existing component; it is kept when it is already a PlayButton,
    // otherwise deleted and replaced.
    std::unique_ptr<PlayButton> button (dynamic_cast<PlayButton*> (existing));

    if (button == nullptr)
    {
        std::unique_ptr<juce::Component> unused (existing);
        button = std::make_unique<PlayButton> (item.file, *processor);
        button->setClickingTogglesState (true);
        button->setLookAndFeel (&getLookAndFeel());
    }

    if (palette != nullptr)
    {
        button->setColour (paletteColour3Id, palette->accentColour);
        button->setColour (paletteColour9Id, palette->accentColour2);
    }

    // Rebound on every refresh because a button is reused for whichever row scrolls into its cell.
    button->file = item.file;
    return button.release();
}

juce::Component* SampleChart::refreshNameButton (int rowNumber, juce::Component* existing)
{
    std::unique_ptr<TableItemButton> button (dynamic_cast<TableItemButton*> (existing));

    if (button == nullptr)
    {
        std::unique_ptr<juce::Component> unused (existing);
        button = std::make_unique<TableItemButton>();
        button->setLookAndFeel (&getLookAndFeel());
        button->getProperties().set ("styleType", "leaderboardItem");
        button->addMouseListener (this, true);
    }

    const auto& item = data.getReference (rowNumber);
    button->item = item;

    const auto name = item.file.getFileNameWithoutExtension();

    // Text and repaint change only when the name differs, so refreshing an unchanged row draws
    // nothing new.
    if (button->getButtonText() != name)
    {
        button->setButtonText (name);
        button->repaint();
    }

    button->row = rowNumber;
    button->getProperties().set ("row", rowNumber);
    button->onDragged = [this] (int row) { selectOnly (row); };
    button->onPressed = [this] (int row) { selectOnly (row); };

    // The row is checked again at click time since the data may have been replaced after this
    // button was bound.
    button->onNameClicked = [this] (TableItemButton* b)
    {
        if (onItemMenu != nullptr && juce::isPositiveAndBelow (b->row, data.size()))
            onItemMenu (data.getReference (b->row), *b);
    };

    button->onRename = [this] (TableItemButton* b, const juce::String& newName) { renameItem (*b, newName); };
    return button.release();
}

void SampleChart::selectOnly (int rowNumber)
{
    table.selectRow (rowNumber, true, true);
}

void SampleChart::renameItem (TableItemButton& button, const juce::String& newName)
{
    // Any failed check or move still ends in the reload below, which puts the stored name back on
    // the button.
    if (button.item.has_value())
    {
        const auto source = button.item->file;
        const auto path = source.getFullPathName();
        auto samples = sampleManager->dataTree.getChild (0);

        if (path.isNotEmpty() && newName.isNotEmpty() && source.existsAsFile()
            && samples.getChildWithName (juce::Identifier (path)).isValid())
        {
            // A typed extension gives way to the file's own: the data stays what it is.
            const auto target = source.getParentDirectory().getChildFile (newName).withFileExtension (source.getFileExtension());

            // Typing "kick.mp3" for "snare.wav" aims at "kick.wav" in the same folder; typing
            // "snare" gives the source itself and nothing moves.
            if (target != source && moveWithoutReplacing (source, target))
            {
                const auto targetPath = target.getFullPathName();
                // Both the catalogue list and the session list are rewritten, then saved once.
                moveEntry (samples, path, targetPath);
                moveEntry (sampleManager->currentSession, path, targetPath);
                sampleManager->save();
            }
        }
    }

    setData (sampleManager->getAllCataloguedSamples());
}

bool SampleChart::moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    // The result is an errno value, zero on success; EEXIST gets its own message and any other
    // code its system text.
    const auto reason = FileMover::moveWithoutReplacing (source, target);

    if (reason == 0)
        return true;

    if (reason == EEXIST)
        alerts->sendAlert (AlertDispatcher::makeErrorAlert ("Could not rename " + source.getFileName() + ": "
                                                            + target.getFileName() + " already exists."));
    else
        alerts->sendAlert (AlertDispatcher::makeErrorAlert ("Could not rename " + source.getFileName() + " to "
                                                            + target.getFileName() + ": " + juce::String (std::strerror (reason)) + "."));
    return false;
}

juce::PopupMenu SampleChart::createLocationMenu (int rowNumber)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (palette);

    if (juce::isPositiveAndBelow (rowNumber, data.size()))
        menu.addItem ("Open File Location", [file = data.getReference (rowNumber).file] { FileRevealer::reveal (file); });

    return menu;
}

void SampleChart::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    if (! juce::isPositiveAndBelow (rowNumber, data.size()))
        return;

    // Items are one row high less a pixel: a 450-pixel chart with 15 rows per page gives 29; jmax
    // avoids dividing by zero.
    createLocationMenu (rowNumber).showMenuAsync (menuOptions (getHeight() / juce::jmax (1, rowsPerPage) - 1));
}

juce::PopupMenu::Options SampleChart::menuOptions (int standardItemHeight)
{
    return juce::PopupMenu::Options()
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
        .withStandardItemHeight (standardItemHeight)
        .withMousePosition();
}

void SampleChart::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    if (columnId != lengthColumnId || ! juce::isPositiveAndBelow (rowNumber, data.size()))
        return TableComponent::paintCell (g, rowNumber, columnId, width, height, rowIsSelected);

    // The cast truncates to whole seconds, so 61.9 is shown as 61.
    const auto seconds = (long long) data.getReference (rowNumber).lengthInSeconds;
    paintCellText (g, TimeManager::secondsToDHMSAbbreviated (seconds), width, height);
}

void SampleChart::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition = e.getPosition();
}

void SampleChart::mouseDrag (const juce::MouseEvent& e)
{
    // A drag event at the press position has not moved yet and starts nothing.
    if (e.getPosition() == mouseDownPosition)
        return;

    auto& scrollBar = table.getVerticalScrollBar();

    // Drags on the scroll bar scroll the table instead of exporting a file.
    if (e.eventComponent == &scrollBar || scrollBar.isParentOf (e.eventComponent))
        return;

    const auto row = table.getSelectedRow (0);

    // The flag lets one export start per press; mouseUp clears it.
    if (row < 0 || row >= getNumRows() || isDraggingOut)
        return;

    isDraggingOut = true;
    // false lets the target copy the file but never move it.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ data.getReference (row).file.getFullPathName() }, false, this);
}

void SampleChart::mouseUp (const juce::MouseEvent&)
{
    isDraggingOut = false;
}

void SampleChart::lookAndFeelChanged()
{
    TableComponent::lookAndFeelChanged();

    // Play buttons are given the palette directly as their look and feel.
    for (int row = 0; row < getNumRows(); ++row)
        if (auto* button = table.getCellComponent (playColumnId, row))
            button->setLookAndFeel (palette);
}

void SampleChart::focusLost (FocusChangeType)
{
    table.deselectAllRows();
}
