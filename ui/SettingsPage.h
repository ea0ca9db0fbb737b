#pragma once

#include <Divider.h>
#include <EditorPageBase.h>
#include <KVTextButton.h>
#include <KVToggleButton.h>
#include <PopupPage.h>
#include <SettingsManager.h>
#include <SingleFileSelectingComponent.h>
#include <UnderlineTitleLabel.h>

#include <utility>
#include <vector>

/*  The settings popup: the default sample folder, whether web playback is stopped when a
    recording stops, and whether the distraction warning is shown.

    Each change is written into the settings tree at once, so its listeners hear it while the
    page is still open; the store file is saved when the page is closed with its "X". The rows
    lie in a group that scrolls vertically when the page is too short for them.
*/
class SettingsPage : public PopupPage
{
public:
    /** The folder row opens its dialog through the launcher (tests give their own). */
    explicit SettingsPage (SingleFileSelectingComponent::ChooserLauncher folderChooser = SingleFileSelectingComponent::launchNativeChooser);
    ~SettingsPage() override;

    /** Opens the page over the main window's popup stack. */
    static void open (EditorPageBase& popups);

    /** The page's bounds in a main window with the given local bounds. */
    static juce::Rectangle<int> getPopupBounds (juce::Rectangle<int> window);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* popupName = "settingsPage";

    juce::Viewport viewport;
    juce::GroupComponent rowGroup;
    juce::SharedResourcePointer<SettingsManager> settings;
    juce::Label saveLocationLabel, stopPlaybackLabel, distractWarningLabel;
    SingleFileSelectingComponent saveLocationRow;
    KVToggleButton stopPlaybackToggle, distractWarningToggle;
    std::vector<std::pair<juce::Label*, juce::Component*>> settingRows;
    juce::OwnedArray<Divider> rowDividers;
    UnderlineTitleLabel pageTitle;
    KVTextButton pageCloseButton { "X" };

private:
    void addRow (juce::Label&, const juce::String& text, juce::Component& control);
    void addToggleRow (juce::Label&, const juce::String& text, KVToggleButton&, const juce::Identifier& key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
