/*
 * Tests the settings page opened over a window's popup stack, with the modern look-and-feel as
 * default and the shared SettingsManager in a temporary home. The fixture's members are built in
 * declaration order, so the home exists before the first-run store and the shared store, and the
 * window goes before both when a test ends. The folder dialog is replaced by a callback that
 * counts calls and answers with dialogAnswer at once. The tests cover the rows showing stored
 * states, toggles and the folder row writing the tree at once, the file being written on close,
 * the distraction warning being turned off, and layout.
 */
#include "MessagePump.h"
#include "RawLinkPeer.h"
#include "TempHome.h"

#include <ModernLNF.h>
#include <NewProjectAudioProcessor.h>
#include <SettingsPage.h>

#include <gtest/gtest.h>

namespace
{
    const juce::Identifier saveLocationKey ("defaultSaveLocation");
    const juce::Identifier stopPlaybackKey ("stopPlaybackOnRecordStop");
    const juce::Identifier warningKey ("distractWarning");

    /** Runs the store's first start before the shared store is made, so that it adds no default
        bookmarks (which reach the network) and has saved nothing yet when a test begins. */
    struct PastFirstRun
    {
        PastFirstRun() { SettingsManager firstRun ({}, {}); }
    };

    /** The main window's part in it: the stage the page opens on. */
    struct Window : public juce::Component,
                    public EditorPageBase
    {
        Window() : EditorPageBase (this) { setSize (1000, 600); }
    };

    struct SettingsPageTest : public ::testing::Test
    {
        SettingsPageTest()
        {
            // Set in the constructor body, after every member including lnf is built; the
            // destructor clears it before members are destroyed, so the default never points at a
            // destroyed look-and-feel.
            juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        }

        ~SettingsPageTest() override
        {
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        /** The stored values as a fresh store reads them from the file. */
        static juce::var stored (const juce::Identifier& key)
        {
            // A second store reads the settings file, so this shows what has been saved rather
            // than what the shared store holds in memory.
            SettingsManager fromFile ({}, {});
            return fromFile.getProperty (SettingsManager::settingsSection, key);
        }

        static void click (juce::Button& button)
        {
            button.triggerClick();
            // Pumps messages for 20 ms so work posted by the click runs before the test checks its
            // effects.
            pumpMessagesFor (20);
        }

        /** Opens the page over the window, its folder dialog answering with dialogAnswer. */
        SettingsPage& open()
        {
            // The callback stands in for the folder chooser: it counts the call and passes
            // dialogAnswer to onResult straight away, a default File until a test sets it.
            window.createPopupPage<SettingsPage> (SettingsPage::popupName, SettingsPage::getPopupBounds,
                                                  [this] (juce::FileChooser&, int, std::function<void (const juce::File&)> onResult)
            {
                ++dialogs;
                onResult (dialogAnswer);
            });
            return *dynamic_cast<SettingsPage*> (window.getCurrentPopupPage());
        }

        TempHome home;
        PastFirstRun pastFirstRun;
        ModernLNF lnf;
        juce::SharedResourcePointer<SettingsManager> settings;
        Window window;
        juce::File dialogAnswer;
        int dialogs = 0;
    };

    struct AlertCounter : public AlertDispatcher::Listener
    {
        // Registers with the shared dispatcher for its lifetime and records each dispatched
        // alert's title.
        AlertCounter() { alerts->addListener (this); }
        ~AlertCounter() { alerts->removeListener (this); }

        void alertDispatched (const AlertDialouge& alert) override { titles.add (alert.title); }

        juce::SharedResourcePointer<AlertDispatcher> alerts;
        juce::StringArray titles;
    };
}

TEST_F (SettingsPageTest, RowsShowTheStoredStates)
{
    const auto folder = home.getFolder().getChildFile ("Takes");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        bool stopPlayback, warning;
        juce::File folder;
        juce::File shown;
    };

    // Two cases: an existing folder is shown as the selected file; a folder that does not exist
    // shows an empty File while the stored path stays as it was.
    for (const auto& c : { Case { false, true, folder, folder },
                           Case { true, false, folder.getChildFile ("gone"), juce::File() } })
    {
        settings->setProperty (SettingsManager::settingsSection, stopPlaybackKey, c.stopPlayback);
        settings->setProperty (SettingsManager::settingsSection, warningKey, c.warning);
        // Values are set on the shared store before the page opens, so the page reads them when it
        // is built.
        settings->setProperty (SettingsManager::settingsSection, saveLocationKey, c.folder.getFullPathName());

        auto& page = open();
        EXPECT_EQ (page.stopPlaybackToggle.getToggleState(), c.stopPlayback);
        EXPECT_EQ (page.distractWarningToggle.getToggleState(), c.warning);
        EXPECT_EQ (page.saveLocationRow.getSelectedFile(), c.shown);
        EXPECT_EQ (page.settingRows.size(), 3u);
        EXPECT_EQ (page.settingRows[0].first->getText(), "Default Sample Save Location");
        EXPECT_EQ (page.settingRows[1].first->getText(), "Try To Stop Web Playback On Recording Stop");
        EXPECT_EQ (page.settingRows[2].first->getText(), "Distracted Warning");
        EXPECT_EQ (settings->getProperty (SettingsManager::settingsSection, saveLocationKey).toString(), c.folder.getFullPathName())
            << "a vanished folder keeps its text until another is picked";

        // The page is closed each round so the next open builds a fresh page from the new values.
        click (page.pageCloseButton);
        EXPECT_EQ (window.getNumPopupPages(), 0);
    }
}

TEST_F (SettingsPageTest, TogglesAndTheFolderRowWriteTheTreeAtOnce)
{
    settings->setProperty (SettingsManager::settingsSection, stopPlaybackKey, false);
    settings->setProperty (SettingsManager::settingsSection, warningKey, true);

    juce::StringArray heard;
    struct Heard : public juce::ValueTree::Listener
    {
        explicit Heard (juce::StringArray& k) : keys (k) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { keys.add (key.toString()); }
        juce::StringArray& keys;
    } listener (heard);
    // Each key the tree reports is recorded in order, so the check at the end also shows that
    // opening the page changed no property.
    settings->dataTree.addListener (&listener);

    auto& page = open();

    click (page.stopPlaybackToggle);
    EXPECT_TRUE ((bool) settings->getProperty (SettingsManager::settingsSection, stopPlaybackKey));
    click (page.distractWarningToggle);
    EXPECT_FALSE ((bool) settings->getProperty (SettingsManager::settingsSection, warningKey));

    dialogAnswer = home.getFolder().getChildFile ("New Takes");
    ASSERT_TRUE (dialogAnswer.createDirectory());
    click (page.saveLocationRow.chooseButton);
    EXPECT_EQ (dialogs, 1);
    EXPECT_EQ (settings->getProperty (SettingsManager::settingsSection, saveLocationKey).toString(), dialogAnswer.getFullPathName());
    // The default file for the next recording already lies in the chosen folder.
    EXPECT_EQ (settings->getLatestDefaultFileFromSampleLocation().getParentDirectory(), dialogAnswer)
        << "the next recording goes to the new folder before any save";

    EXPECT_EQ (heard, (juce::StringArray { "stopPlaybackOnRecordStop", "distractWarning", "defaultSaveLocation" }));
    settings->dataTree.removeListener (&listener);
}

TEST_F (SettingsPageTest, CloseSavesTheChanges)
{
    auto& page = open();
    ASSERT_TRUE (page.distractWarningToggle.getToggleState());

    click (page.distractWarningToggle);
    // The change is in the shared store only: the file still holds true.
    EXPECT_TRUE ((bool) stored (warningKey)) << "nothing reaches the file before the page closes";

    click (page.pageCloseButton);
    EXPECT_EQ (window.getNumPopupPages(), 0);
    EXPECT_FALSE (settings->hasPendingSave());
    // Closing the page leaves no pending save and the file now holds false.
    EXPECT_FALSE ((bool) stored (warningKey));
}

TEST_F (SettingsPageTest, TheDistractionWarningStopsWhileThePageIsOpen)
{
    // A processor on a folder holding no daemon, a free port and a buffer name used only here.
    NewProjectAudioProcessor processor (home.getFolder().getChildFile ("no-daemon"), RawLinkPeer::findFreePort(), "qvSettingsPage");
    AlertCounter alerts;

    // Per the assertion below, 300 seconds makes the warning due on the next counter call.
    processor.distractionSeconds = 300;
    processor.handleDistractionCounter();
    ASSERT_EQ (alerts.titles, juce::StringArray ("Distracted Warning !")) << "the warning is due";

    auto& page = open();
    click (page.distractWarningToggle);

    processor.distractionSeconds = 300;
    processor.handleDistractionCounter();
    // Still one alert: the toggle turned the warning off while the page was open.
    EXPECT_EQ (alerts.titles.size(), 1) << "switched off while the page is still open";
}

TEST_F (SettingsPageTest, LayoutFollowsThePageSize)
{
    auto& page = open();
    page.setBounds (0, 0, 1000, 600);

    // At 1000 by 600: the 50-pixel close button ends at 984, 16 from the right edge; the title
    // spans 16 to 934 (918 wide); the viewport is 1000 less 32 wide and 600 less 60 at the top and
    // 10 at the bottom high.
    EXPECT_EQ (page.pageCloseButton.getBounds(), juce::Rectangle<int> (934, 10, 50, 50));
    EXPECT_EQ (page.pageTitle.getBounds(), juce::Rectangle<int> (16, 10, 918, 50));
    EXPECT_EQ (page.viewport.getBounds(), juce::Rectangle<int> (16, 60, 968, 530));
    EXPECT_EQ (page.saveLocationLabel.getBounds(), juce::Rectangle<int> (16, 0, 210, 88));
    EXPECT_EQ (page.saveLocationRow.getBounds(), juce::Rectangle<int> (290, 16, 630, 56));
    EXPECT_EQ (page.rowDividers[0]->getBounds(), juce::Rectangle<int> (16, 104, 936, 2));
    EXPECT_EQ (page.distractWarningLabel.getY(), 212);
    EXPECT_EQ (page.rowGroup.getHeight(), 318);

    // Too small for the rows: label heights drop to 0 while every divider keeps its 2 pixels.
    page.setBounds (0, 0, 300, 55);     // rows collapse, dividers keep their 2 pixels
    EXPECT_EQ (page.saveLocationLabel.getHeight(), 0);
    EXPECT_EQ (page.rowDividers[2]->getHeight(), 2);
}
