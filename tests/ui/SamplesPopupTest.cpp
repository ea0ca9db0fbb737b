#include "SampleLibraryRig.h"

#include <EditorPageBase.h>
#include <SpawnedProcess.h>

namespace
{
    /** The main window's part in opening the page: the owner of the popup stack. */
    struct MainWindowStandIn : public juce::Component,
                               public EditorPageBase
    {
        // EditorPageBase gets this component as the owner of the popup stack; the 900 by 720
        // bounds expected in the first test leave 50 pixels each side across and 40 top and bottom
        // of this 1000 by 800 size.
        MainWindowStandIn() : EditorPageBase (this) { setSize (1000, 800); }
    };

    // Passing true to both header calls counts and indexes only visible columns, so the titles
    // come out in display order, hidden columns left out.
    juce::StringArray headerTitles (SampleChart& chart)
    {
        juce::StringArray titles;
        auto& header = chart.getTable().getHeader();

        for (int i = 0; i < header.getNumColumns (true); ++i)
            titles.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));

        return titles;
    }
}

TEST (SamplesPopup, OpensOverTheMainWindowOnAllRecordingsNewestFirst)
{
    SampleLibraryRig library;
    library.addSample ("Earlier.wav", 0.2, false);
    library.addSample ("New Sample 1.wav");
    library.addSample ("New Sample 2.wav");

    MainWindowStandIn window;
    // The name, the bounds and the processor go to the stack; the processor is forwarded to the
    // SamplesPopup constructor, and the new page becomes the current popup page.
    window.createPopupPage<SamplesPopup> ("samplesPage", SamplesPopup::popupBounds, *library.rig.processor);
    auto* popup = dynamic_cast<SamplesPopup*> (window.getCurrentPopupPage());
    ASSERT_NE (popup, nullptr);

    EXPECT_EQ (popup->getName(), "samplesPage");
    EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (50, 40, 900, 720));
    EXPECT_EQ (popup->titleLabel.getText(), "Samples");
    EXPECT_EQ (headerTitles (popup->getChart()), juce::StringArray ({ "", "Sample", "Length" }));

    auto& all = popup->getAllRecordingsButton();
    auto& session = popup->getSessionRecordingsButton();
    EXPECT_EQ (all.getButtonText(), "ALL RECORDINGS");
    EXPECT_EQ (session.getButtonText(), "SESSION RECORDINGS");
    EXPECT_TRUE (all.getToggleState());
    EXPECT_FALSE (session.getToggleState());
    // Newest first: the last sample added heads the list, and Earlier.wav, added first, comes
    // last.
    EXPECT_EQ (SampleLibraryRig::rowNames (popup->getChart()),
               juce::StringArray ({ "New Sample 2.wav", "New Sample 1.wav", "Earlier.wav" }));

    // The tab row is max (30, 720 / 20) high, under the title strip, split in two halves.
    EXPECT_EQ (all.getHeight(), 36);
    // 440 is half of 880, a row 20 pixels narrower than the 900-wide popup.
    EXPECT_EQ (all.getWidth(), 440);
    EXPECT_EQ (session.getX(), all.getRight());
    EXPECT_EQ (popup->getChart().getY(), all.getBottom() + 10);
    // 710 is the popup's 720-pixel height less 10.
    EXPECT_EQ (popup->getChart().getBottom(), 710);
    EXPECT_EQ (popup->getRowMenuOptions().getStandardItemHeight(), 35);   // 720 / 20 - 1

    // The session tab leaves out Earlier.wav, the one sample added with false.
    SampleLibraryRig::click (session);
    EXPECT_FALSE (all.getToggleState());
    EXPECT_TRUE (session.getToggleState());
    EXPECT_EQ (SampleLibraryRig::rowNames (popup->getChart()), juce::StringArray ({ "New Sample 2.wav", "New Sample 1.wav" }));

    // A click on the tab that is already on reloads it.
    library.addSample ("New Sample 3.wav");
    // New Sample 3.wav was added after the tab was filled, so the third row only appears because
    // this click reloads the list.
    SampleLibraryRig::click (session);
    EXPECT_TRUE (session.getToggleState());
    EXPECT_EQ (SampleLibraryRig::rowNames (popup->getChart()).size(), 3);

    SampleLibraryRig::click (all);
    EXPECT_TRUE (all.getToggleState());
    EXPECT_FALSE (session.getToggleState());
    // All four samples: the three session ones plus Earlier.wav.
    EXPECT_EQ (SampleLibraryRig::rowNames (popup->getChart()).size(), 4);

    SampleLibraryRig::click (popup->closeButton);
    // The close button takes the popup off the window's stack, leaving no pages.
    EXPECT_EQ (window.getNumPopupPages(), 0);
}

TEST (SamplesPopup, EmptyCatalogueShowsOnlyTheHeader)
{
    SampleLibraryRig library;
    SamplesPopup popup (*library.rig.processor);
    // Sized directly, with no window, to the same 900 by 720 the stack gives the popup.
    popup.setSize (900, 720);

    EXPECT_EQ (popup.getChart().getNumRows(), 0);
    EXPECT_EQ (headerTitles (popup.getChart()), juce::StringArray ({ "", "Sample", "Length" }));
}

TEST (SamplesPopup, DeleteRemovesTheFileAndBothEntriesAndNothingElse)
{
    SampleLibraryRig library;
    const auto earlier = library.addSample ("Earlier.wav", 0.2, false);
    const auto first = library.addSample ("New Sample 1.wav");
    const auto second = library.addSample ("New Sample 2.wav");
    // A file in the library folder that was never added to the catalogue; the test checks that a
    // delete leaves it in place.
    const auto stranger = library.folder.getChildFile ("Not catalogued.wav");
    ASSERT_TRUE (SampleLibraryRig::writeTone (stranger, 330.0, 0.1));

    SamplesPopup popup (*library.rig.processor);
    popup.setSize (900, 720);
    // On the session tab the rows are New Sample 2.wav then New Sample 1.wav, so row 1 below is
    // the sample held in first.
    SampleLibraryRig::click (popup.getSessionRecordingsButton());

    // The row's menu deletes the file it was opened for.
    auto* button = SampleLibraryRig::nameButton (popup.getChart(), 1);
    ASSERT_NE (button, nullptr);
    // The menu is built for the row's data and that row's name button, and its delete acts on that
    // row's file.
    const auto menu = popup.createRowMenu (popup.getChart().getData()[1], *button);
    EXPECT_EQ (SampleLibraryRig::itemTexts (menu), juce::StringArray ({ "Open File Location", "Rename File", "Delete File" }));
    ASSERT_TRUE (SampleLibraryRig::pick (menu, "Delete File"));

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (library.inCatalogue (first));
    EXPECT_FALSE (library.inSession (first));
    // After the delete the session tab is still on and the list is reloaded without the deleted
    // row.
    EXPECT_TRUE (popup.getSessionRecordingsButton().getToggleState());
    EXPECT_EQ (SampleLibraryRig::rowNames (popup.getChart()), juce::StringArray ({ "New Sample 2.wav" }));

    for (const auto& untouched : { earlier, second, stranger })
        EXPECT_TRUE (untouched.existsAsFile()) << untouched.getFileName();

    EXPECT_TRUE (library.inCatalogue (second));
    EXPECT_TRUE (library.inSession (second));
    // A delete that succeeds raises no alert.
    EXPECT_TRUE (library.rig.alertMessages.isEmpty());
}

TEST (SamplesPopup, DeleteThatFailsAlertsAndKeepsTheEntries)
{
    SampleLibraryRig library;
    const auto locked = library.addSample ("New Sample 1.wav");

    // An immutable file cannot be deleted, even by root.
    const auto chattr = [&] (const char* flag)
    {
        SpawnedProcess process ({ "chattr", flag, locked.getFullPathName() });
        return process.isStarted() && process.waitForExit (5000) == std::optional<int> (0);
    };

    // Skipped when setting the flag fails, so the test never runs without an immutable file.
    if (! chattr ("+i"))
        GTEST_SKIP() << "chattr +i is not available here";

    SamplesPopup popup (*library.rig.processor);
    popup.setSize (900, 720);
    popup.deleteSample (locked);
    // Existence is read before the flag is cleared, and the flag is cleared before the ASSERT
    // below can return early, so the file is never left immutable.
    const auto stillThere = locked.existsAsFile();
    chattr ("-i");

    EXPECT_TRUE (stillThere);
    EXPECT_TRUE (library.inCatalogue (locked));
    EXPECT_TRUE (library.inSession (locked));
    ASSERT_EQ (library.rig.alertTitles, juce::StringArray ({ "Error" }));
    // The alert's message names the full path of the file that could not be deleted.
    EXPECT_TRUE (library.rig.alertMessages[0].contains (locked.getFullPathName()));
    EXPECT_EQ (SampleLibraryRig::rowNames (popup.getChart()), juce::StringArray ({ "New Sample 1.wav" }));
}
