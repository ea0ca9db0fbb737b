/*
 * Tests the single-file picker row by giving it a launcher lambda in place of the native dialog.
 * Each click records the flags the row asked for and answers at once with a preset file. The
 * fixture declares the dialog before the row because the row is built from dialog.launcher() and
 * members initialise in declaration order. The tests cover a picked folder being shown and
 * announced through onFileChanged, and cancelled or non-existent answers leaving the selection
 * alone. They also cover the mode field choosing the dialog flags, the layout under ModernLNF, and
 * an answer that arrives after the row is destroyed.
 */
#include "Probe.h"

#include <ModernLNF.h>
#include <SingleFileSelectingComponent.h>

namespace
{
    /** Stands in for the native dialog: records how it was asked and answers with a set file. */
    struct FakeDialog
    {
        // File handed back on every launch; a default juce::File reaches the row as an empty
        // answer.
        juce::File answer;
        // Launch count and the flags of the last launch, compared against FileBrowserComponent
        // flag combinations.
        int calls = 0;
        int flags = 0;

        SingleFileSelectingComponent::ChooserLauncher launcher()
        {
            // Captures this, so the launcher must not outlive the FakeDialog; the fixture keeps
            // both as members. onResult runs before the lambda returns, so the row handles its
            // answer inside the click itself.
            return [this] (juce::FileChooser&, int f, std::function<void (const juce::File&)> onResult)
            {
                ++calls;
                flags = f;
                onResult (answer);
            };
        }
    };

    struct FolderChooser : public ::testing::Test
    {
        FolderChooser() : row (dialog.launcher())
        {
            // Counts every onFileChanged, so a test can tell a real change (1) from a kept
            // selection (0).
            row.onFileChanged = [this] { ++changes; };
            row.setSize (400, 40);
        }

        void click()
        {
            row.chooseButton.triggerClick();
            // triggerClick only posts the click, so the loop is pumped for 20 ms to let it and
            // anything it posts run before the checks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        // Gives a unique path with no suffix; each test either creates it as a directory or
        // derives a file name from it.
        juce::TemporaryFile folder { "" };
        FakeDialog dialog;
        SingleFileSelectingComponent row;
        int changes = 0;
    };
}

TEST_F (FolderChooser, AChosenFolderIsShownAndReported)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    dialog.answer = folder.getFile();

    click();

    EXPECT_EQ (dialog.calls, 1);
    // A folder pick is asked for with exactly openMode plus canSelectDirectories.
    EXPECT_EQ (dialog.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (row.getSelectedFile(), folder.getFile());
    EXPECT_EQ (row.pathLabel.getText(), folder.getFile().getFullPathName());
    EXPECT_EQ (changes, 1);
}

TEST_F (FolderChooser, CancelAndAVanishedChoiceChangeNothing)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    // Setting the choice from code must not fire onFileChanged, which the zero checks below rely
    // on.
    row.setSelectedFile (folder.getFile());

    // Two answers go through the same row: an empty File, as a cancelled dialog gives, and a child
    // path that was never created. Neither may replace the earlier folder, change its label or
    // fire a change.
    for (const auto& answer : { juce::File(), folder.getFile().getChildFile ("gone") })
    {
        dialog.answer = answer;
        click();
        EXPECT_EQ (row.getSelectedFile(), folder.getFile());
        EXPECT_EQ (row.pathLabel.getText(), folder.getFile().getFullPathName());
        EXPECT_EQ (changes, 0);
    }
}

TEST_F (FolderChooser, ModesDecideWhatTheDialogOffers)
{
    // Same base path with a .wav extension, created as a plain file rather than a directory.
    const juce::File file = folder.getFile().withFileExtension ("wav");
    ASSERT_TRUE (file.create());
    dialog.answer = file;

    // Mode 0 with a file pattern asks for files, so the flags become openMode plus canSelectFiles.
    row.mode = 0;
    row.filePatterns = "*.wav";
    click();
    EXPECT_EQ (dialog.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (row.getSelectedFile(), file);

    // Mode 2 launches no dialog at all, so the count stays at the single launch from the mode-0
    // click.
    row.mode = 2;
    click();
    EXPECT_EQ (dialog.calls, 1);
    file.deleteFile();
}

TEST_F (FolderChooser, StoredChoiceThatDoesNotExistShowsEmpty)
{
    // A stored path that does not exist is dropped: the row reports an empty File and an empty
    // label, and still fires no change.
    row.setSelectedFile (folder.getFile().getChildFile ("missing"));
    EXPECT_EQ (row.getSelectedFile(), juce::File());
    EXPECT_TRUE (row.pathLabel.getText().isEmpty());
    EXPECT_EQ (changes, 0);
}

TEST_F (FolderChooser, LayoutAndLook)
{
    ModernLNF lnf;
    row.setLookAndFeel (&lnf);
    row.setSize (400, 60);

    // In a 400 × 60 row the button is a 60-pixel square at the left. A 2-pixel divider follows,
    // trimmed by 10 at top and bottom to 40 high. The label takes the remaining 400 - 62 = 338
    // pixels.
    EXPECT_EQ (row.chooseButton.getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
    EXPECT_EQ (row.divider.getBounds(), juce::Rectangle<int> (60, 10, 2, 40));
    EXPECT_EQ (row.pathLabel.getBounds(), juce::Rectangle<int> (62, 0, 338, 60));
    EXPECT_FLOAT_EQ (row.pathLabel.getFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (row.chooseButton.iconInset, 0.3f);
    EXPECT_EQ (row.chooseButton.findColour (paletteColour3Id), lnf.brightTextColour);
    EXPECT_EQ (row.pathLabel.findColour (juce::Label::textColourId), lnf.brightTextColour);

    // Pixel (200, 5) lies in the label's area near the top, where only the row's background colour
    // shows.
    const auto image = probe::snapshot (row);
    EXPECT_TRUE (probe::near (image.getPixelAt (200, 5), lnf.controlColour2));
    // Detached before lnf is destroyed at the end of the scope, so the row keeps no pointer to a
    // dead look-and-feel.
    row.setLookAndFeel (nullptr);
}

TEST (FolderChooserLifetime, ADialogAnsweringAfterTheRowWentIsIgnored)
{
    // The settings popup may close while the dialog is still open.
    std::function<void (const juce::File&)> pendingAnswer;
    int changes = 0;

    {
        // This launcher stores onResult instead of calling it, so the answer is still pending when
        // the row is destroyed at the closing brace.
        SingleFileSelectingComponent row ([&] (juce::FileChooser&, int, std::function<void (const juce::File&)> onResult) { pendingAnswer = std::move (onResult); });
        row.onFileChanged = [&] { ++changes; };
        row.chooseButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    ASSERT_TRUE (pendingAnswer != nullptr);
    // Answering with an existing folder after the row has gone must not reach onFileChanged.
    pendingAnswer (juce::File::getCurrentWorkingDirectory());
    EXPECT_EQ (changes, 0);
}
