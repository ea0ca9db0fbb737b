#pragma once

#include "TableComponent.h"
#include "TableItemButton.h"

#include <AlertDispatcher.h>
#include <NewProjectAudioProcessor.h>
#include <SampleManager.h>

/*  The sample table: one row per catalogued recording with its play button (column 3), its name
    (column 1) and its length (column 4).

    A click on a name calls onItemMenu; a press on a row dragged away starts an external drag of
    the row's file (copied, never moved); a double click on a length offers to show the file in the
    file manager. Names are renamed in place: the file is moved within its folder, keeping its
    extension, and its catalogue entries follow it. A rename never replaces another file.
*/
class SampleChart : public TableComponent<SampleInfoItem>
{
public:
    explicit SampleChart (NewProjectAudioProcessor& processor);
    ~SampleChart() override;

    /** The row menu of a clicked name; set by the samples page. */
    std::function<void (const SampleInfoItem&, TableItemButton&)> onItemMenu;

    /** Renames the button's file to the name (its extension kept), then lists all recordings.
        An empty name renames nothing. */
    void renameItem (TableItemButton&, const juce::String& newName);

    /** How the table's menus open: downwards from the mouse, with items of the given height. */
    static juce::PopupMenu::Options menuOptions (int standardItemHeight);

    /** The menu of a double-clicked length: "Open File Location". */
    juce::PopupMenu createLocationMenu (int rowNumber);

    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void focusLost (FocusChangeType) override;

    static constexpr int playColumnId = 3;
    static constexpr int nameColumnId = 1;
    static constexpr int lengthColumnId = 4;

private:
    juce::Component* refreshPlayButton (const SampleInfoItem&, juce::Component* existing);
    juce::Component* refreshNameButton (int rowNumber, juce::Component* existing);
    void selectOnly (int rowNumber);

    /** Moves the file to the target unless something is there already; alerts on failure. */
    bool moveWithoutReplacing (const juce::File& source, const juce::File& target);

    juce::Point<int> mouseDownPosition;
    bool isDraggingOut = false;
    NewProjectAudioProcessor* processor;
    juce::SharedResourcePointer<SampleManager> sampleManager;
    juce::SharedResourcePointer<AlertDispatcher> alerts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleChart)
};
