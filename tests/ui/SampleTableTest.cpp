/*
 * Tests the sample table on its own and inside SamplesPopup: how columns and rows are sized, how
 * the length cell is drawn, the row menu callback, and renaming a recording through its name
 * button's editor. Each test starts from a fresh SampleLibraryRig, adds real WAV samples, and then
 * either wraps a SampleChart in Chart, which adds columns in the samples page's order, or uses the
 * popup. Renames are checked against the samples folder on disk, the in-memory catalogue and
 * session trees, and, in the last test, the store file that a deferred save writes.
 */
#include "SampleLibraryRig.h"
#include "Probe.h"

#include <Palette.h>
#include <StoreFileFormat.h>
#include <TimeManager.h>

namespace
{
    /** The sample table as the samples page sets it up, on its own. */
    struct Chart
    {
        explicit Chart (SampleLibraryRig& library, int width = 900, int height = 600)
            : chart (*library.rig.processor)
        {
            // Widths are fractions of the chart width: at 900 the three columns get 36, 540 and
            // 180, and at 500 they get 20 (raised to the play column's minimum of 30), 300 and
            // 100.
            chart.addColumn ({}, SampleChart::playColumnId, 0.04f);
            chart.addColumn ("Sample", SampleChart::nameColumnId, 0.6f);
            chart.addColumn ("Length", SampleChart::lengthColumnId, 0.2f);
            // With 15 rows per page and a 28-pixel header, a 600-high chart gives rows of 572 /
            // 15, that is 38 after integer division.
            chart.rowsPerPage = 15;
            chart.setSize (width, height);
            chart.sendLookAndFeelChange();
            // The rows come from the whole catalogue, so every sample the test added before this
            // line is shown.
            chart.setData (library.samples->getAllCataloguedSamples());
        }

        int columnWidth (int columnId) { return chart.getTable().getHeader().getColumnWidth (columnId); }

        SampleChart chart;
    };

    /** The persistent catalogue as the store file on disk holds it. */
    juce::ValueTree catalogueOnDisk()
    {
        juce::MemoryBlock bytes;
        // The catalogue is read from disk, not from the SampleManager's tree, so only a finished
        // save shows up here.
        const auto file = DataTreeManager::getBaseApplicationSaveLocation().getChildFile ("Samples.smpl");

        // A missing or unreadable file yields an invalid tree, and the polling caller then simply
        // keeps waiting.
        if (! file.loadFileAsData (bytes))
            return {};

        return StoreFileFormat::read (bytes.getData(), bytes.getSize()).getChild (0);
    }

    /** Types into the name's rename editor and closes it with the key, as the user does. */
    void renameThroughEditor (TableItemButton& button, const juce::String& typed, int keyCode)
    {
        button.showRenameEditor();
        auto* editor = button.renameLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // While the editor is open the button shows no text, so the old name is not drawn under
        // the editor.
        EXPECT_EQ (button.getButtonText(), "");

        editor->setText (typed, false);
        // Return commits and Escape cancels; the key goes straight to the editor, so no focus or
        // window is needed.
        editor->keyPressed (juce::KeyPress (keyCode));
        // The editor closing is the sign that the rename has been handled, and the extra 50 ms
        // lets the table's posted updates run.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return button.renameLabel.getCurrentTextEditor() == nullptr; }, 5000));
        pumpMessagesFor (50);
    }
}

TEST (SampleTable, ColumnsShareTheWidthAndRowsSplitTheHeight)
{
    SampleLibraryRig library;
    library.addSample ("New Sample 1.wav");

    Chart wide (library, 900, 600);
    EXPECT_EQ (wide.columnWidth (SampleChart::playColumnId), 36);
    EXPECT_EQ (wide.columnWidth (SampleChart::nameColumnId), 540);
    EXPECT_EQ (wide.columnWidth (SampleChart::lengthColumnId), 180);
    EXPECT_EQ (wide.chart.getTable().getHeader().getHeight(), 28);
    EXPECT_EQ (wide.chart.getTable().getRowHeight(), 38);   // (600 - 28) / 15
    EXPECT_TRUE (wide.chart.getTable().getViewport()->isVerticalScrollBarShown());
    EXPECT_FALSE (wide.chart.getTable().getViewport()->isHorizontalScrollBarShown());

    Chart narrow (library, 500, 600);
    // 500 * 0.04 would give 20, below the column's minimum.
    EXPECT_EQ (narrow.columnWidth (SampleChart::playColumnId), 30);   // its minimum, not 20
    EXPECT_EQ (narrow.columnWidth (SampleChart::nameColumnId), 300);
    EXPECT_EQ (narrow.columnWidth (SampleChart::lengthColumnId), 100);

    // The first row's cells: a play button and the name without its extension.
    auto* name = SampleLibraryRig::nameButton (wide.chart, 0);
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->getButtonText(), "New Sample 1");
    EXPECT_EQ (name->getProperties()["styleType"].toString(), "leaderboardItem");
    EXPECT_NE (dynamic_cast<juce::Button*> (wide.chart.getTable().getCellComponent (SampleChart::playColumnId, 0)), nullptr);

    // A click on the "Sample" header marks it and keeps the rows in their order.
    library.addSample ("New Sample 2.wav");
    wide.chart.setData (library.samples->getAllCataloguedSamples());
    // Sorting forward by name would put New Sample 1 first, so the order checked below shows that
    // the header only marks the column.
    wide.chart.getTable().getHeader().setSortColumnId (SampleChart::nameColumnId, false);
    EXPECT_EQ (wide.chart.getTable().getHeader().getSortColumnId(), SampleChart::nameColumnId);
    EXPECT_EQ (SampleLibraryRig::rowNames (wide.chart), juce::StringArray ({ "New Sample 2.wav", "New Sample 1.wav" }));
}

TEST (SampleTable, LengthCellShowsWholeSeconds)
{
    SampleLibraryRig library;
    const auto file = library.folder.getChildFile ("Long.wav");
    ASSERT_TRUE (SampleLibraryRig::writeTone (file, 440.0, 0.1));
    // The catalogue says 75.9 s while the file holds 0.1 s, so the cell must use the catalogued
    // length: 75.9 s is shown as whole seconds, 75 = 1m 15s.
    library.samples->catalougeSample (file, "processor", 75.9);

    Chart table (library);
    constexpr int width = 180, height = 38;

    const auto cell = probe::draw (width, height, [&] (juce::Graphics& g)
    {
        table.chart.paintCell (g, 0, SampleChart::lengthColumnId, width, height, false);
    });

    // The same separator and text drawn by hand: "1m 15s " in the palette's font, left-aligned.
    const auto expected = probe::draw (width, height, [&] (juce::Graphics& g)
    {
        // The separator is drawn at the cell's bottom edge in the dark control colour, with alpha
        // 0x66.
        g.setColour (library.lnf.darkControlColour.withAlpha ((juce::uint8) 0x66));
        g.drawLine (0.0f, (float) height, (float) width, (float) height, 2.0f);
        g.setColour (library.lnf.brightTextColour);
        g.setFont (library.lnf.mainFont.withHeight (library.lnf.mainFont.getHeight() * 0.9f));
        g.drawText ("1m 15s ", juce::Rectangle<int> (5, 0, width - 4, height), juce::Justification::centredLeft, true);
    });

    // Without this check, two blank images would also pass the exact comparison below.
    EXPECT_FALSE (probe::isEmpty (cell));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_TRUE (probe::near (cell.getPixelAt (x, y), expected.getPixelAt (x, y), 0)) << x << ", " << y;
}

TEST (SampleTable, ClickOnANameOpensTheRowMenu)
{
    SampleLibraryRig library;
    library.addSample ("New Sample 1.wav");
    library.addSample ("New Sample 2.wav");
    Chart table (library);

    juce::StringArray menus;
    table.chart.onItemMenu = [&] (const SampleInfoItem& item, TableItemButton& button)
    {
        menus.add (item.file.getFileName() + " " + button.getButtonText());
    };

    // Rows are newest first, so row 1 is the older "New Sample 1"; the callback gets that row's
    // item and its own name button.
    SampleLibraryRig::click (*SampleLibraryRig::nameButton (table.chart, 1));
    pumpMessagesFor (20);
    EXPECT_EQ (menus, juce::StringArray ({ "New Sample 1.wav New Sample 1" }));
}

TEST (SampleTable, RenameMovesTheFileInItsFolderAndNeverOntoAnother)
{
    struct Case
    {
        const char* typed;
        int key;
        const char* expectedName;   // the file's name afterwards
        bool alert;
        // When true, the menu is made for the first row's file, but the item is picked after a
        // newer recording has taken that row.
        bool rowsShiftUnderTheMenu = false;   // "Rename File" picked after the row came to show another file
    };

    const Case cases[] = {
        { "Kick", juce::KeyPress::returnKey, "Kick.wav", false },
        { "Kick.aif", juce::KeyPress::returnKey, "Kick.wav", false },
        { "Snare", juce::KeyPress::returnKey, "New Sample 3.wav", true },   // Snare.wav exists
        { "Kick", juce::KeyPress::escapeKey, "New Sample 3.wav", false },
        { "", juce::KeyPress::returnKey, "New Sample 3.wav", false },
        { "Kick", juce::KeyPress::returnKey, "New Sample 3.wav", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.key == juce::KeyPress::escapeKey ? " + Escape" : " + Return")
                      + (c.rowsShiftUnderTheMenu ? ", rows shifted under the menu" : ""));

        SampleLibraryRig library;
        // This sample counts as an earlier run's recording, so the session view shows one row and
        // the full table shows two.
        library.addSample ("New Sample 1.wav", 0.2, false);
        const auto original = library.addSample ("New Sample 3.wav", 0.2, true, 440.0);
        const auto snare = library.folder.getChildFile ("Snare.wav");
        ASSERT_TRUE (SampleLibraryRig::writeTone (snare, 880.0, 0.3));
        // The sizes prove afterwards that no file was overwritten or truncated by the rename.
        const auto snareSize = snare.getSize(), originalSize = original.getSize();

        // The page shows this run's recordings; after a rename the table shows all of them.
        SamplesPopup popup (*library.rig.processor);
        popup.setSize (900, 720);
        SampleLibraryRig::click (popup.getSessionRecordingsButton());
        ASSERT_EQ (popup.getChart().getNumRows(), 1);

        auto* button = SampleLibraryRig::nameButton (popup.getChart(), 0);
        ASSERT_NE (button, nullptr);

        if (c.rowsShiftUnderTheMenu)
        {
            // The menu is asynchronous: a newer recording may come in before an item is picked,
            // and the clicked row's button then shows that one.
            const auto menu = popup.createRowMenu (popup.getChart().getData()[0], *button);
            library.addSample ("New Sample 4.wav");
            SampleLibraryRig::click (popup.getSessionRecordingsButton());
            // The table reuses the same button component for row 0, which now shows the newer
            // recording.
            ASSERT_EQ (SampleLibraryRig::nameButton (popup.getChart(), 0), button);
            ASSERT_EQ (button->getButtonText(), "New Sample 4");

            ASSERT_TRUE (SampleLibraryRig::pick (menu, "Rename File"));
            // The rename goes nowhere, because the menu's item no longer matches what the button
            // shows.
            EXPECT_EQ (button->renameLabel.getCurrentTextEditor(), nullptr) << "no rename of the file the row shows now";
        }
        else
        {
            renameThroughEditor (*button, c.typed, c.key);
        }

        const auto renamed = library.folder.getChildFile (c.expectedName);
        EXPECT_TRUE (renamed.existsAsFile());
        EXPECT_EQ (renamed.getSize(), originalSize);
        // The original path survives only in the cases where the rename did not happen.
        EXPECT_EQ (original.existsAsFile(), renamed == original);
        EXPECT_TRUE (library.inCatalogue (renamed));
        EXPECT_TRUE (library.inSession (renamed));
        // The catalogue entry is keyed by the new path, and its filePath property must hold that
        // path too.
        EXPECT_EQ (library.samples->dataTree.getChild (0).getChildWithName (juce::Identifier (renamed.getFullPathName()))["filePath"].toString(),
                   renamed.getFullPathName());
        EXPECT_EQ (library.inCatalogue (original), renamed == original);

        EXPECT_TRUE (snare.existsAsFile());
        EXPECT_EQ (snare.getSize(), snareSize);
        // Only the clash with Snare.wav raises an alert; a cancelled, empty or stale rename raises
        // none.
        EXPECT_EQ (library.rig.alertTitles.size(), c.alert ? 1 : 0);

        if (c.rowsShiftUnderTheMenu)
            continue;

        EXPECT_TRUE (popup.getSessionRecordingsButton().getToggleState());
        // After a rename the table shows all recordings, the earlier run's and this one, while the
        // session button stays on.
        EXPECT_EQ (popup.getChart().getNumRows(), 2);
        auto* shown = SampleLibraryRig::nameButton (popup.getChart(), 0);
        EXPECT_EQ (shown->getButtonText(), renamed.getFileNameWithoutExtension());
        EXPECT_FALSE (shown->renameLabel.isVisible());
    }
}

TEST (SampleTable, RenameReachesTheStoreFileAfterItsDeferredSave)
{
    SampleLibraryRig library;
    const auto original = library.addSample ("New Sample 1.wav");   // saved now: the next save waits
    const auto kick = library.folder.getChildFile ("Kick.wav");

    Chart table (library);
    renameThroughEditor (*SampleLibraryRig::nameButton (table.chart, 0), "Kick", juce::KeyPress::returnKey);
    ASSERT_TRUE (kick.existsAsFile());
    // The rename marks a save as pending instead of writing at once, because a save has only just
    // happened.
    EXPECT_TRUE (library.samples->hasPendingSave());

    // Polling for up to 20 s, the store file must hold the new path and no longer hold the old
    // one.
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        const auto onDisk = catalogueOnDisk();
        return onDisk.getChildWithName (juce::Identifier (kick.getFullPathName())).isValid()
            && ! onDisk.getChildWithName (juce::Identifier (original.getFullPathName())).isValid();
    }, 20000));
}
