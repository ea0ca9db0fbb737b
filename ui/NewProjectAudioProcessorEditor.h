#pragma once

#include "AppRecordingPage.h"
#include "UpdateCheck.h"
#include "WaveFormVisualizer.h"

#include <NewProjectAudioProcessor.h>

#include <Divider.h>
#include <EditorPageBase.h>
#include <FavoritesBar.h>
#include <IconButton.h>
#include <IconTextButton.h>
#include <Icons.h>
#include <KVTextButton.h>
#include <KVToggleButton.h>
#include <KVWebViewer.h>
#include <ModernLNF.h>
#include <SearchBar.h>
#include <SingleFileSelectingComponent.h>

/*  The main window's content: the bookmark side bar, the browser with its search bar and
    navigation buttons, the transport row with the waveform and its two sliders, the bottom row,
    and the stage on which every popup page opens.

    It drives the processor (record, stop, preview, trim, save, clear), keeps the capture target
    on the browser's media process, hides the browser while a popup is open (the native view
    would be drawn above it), and shows every alert of the alert bus as a popup. It owns the
    program's only theme and makes it the process-wide default while it lives.

    Message thread only.
*/
class NewProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       private juce::Timer,
                                       private choc::ui::WebView::WebViewListener,
                                       private IInterProcessManager::Listener,
                                       private NewProjectAudioProcessor::ProcessorListener,
                                       public EditorPageBase,
                                       private AlertDispatcher::Listener,
                                       private juce::ValueTree::Listener
{
public:
    explicit NewProjectAudioProcessorEditor (NewProjectAudioProcessor&);
    ~NewProjectAudioProcessorEditor() override;

    /** Gives the look-and-feel to every descendant of root (not to root itself); null reverts
        them to the default look-and-feel. */
    static void setAllLookAndFeels (juce::Component* root, juce::LookAndFeel_V4* lookAndFeel);

    /** Tells the daemon to re-tap the current target muted (through the DAW) or audible. */
    void handleDeviceSwitchToggle (bool throughDaw);

    /** The window's size at start: 85 % of the display at most, the stored size otherwise,
        never below 200 x 150. */
    static juce::Point<int> getStartSize (juce::Rectangle<int> displayArea, int storedWidth, int storedHeight);

    /** The page the browser opens with, from the processor's last address and video time. */
    static juce::String getStartPage (const juce::String& lastUrl, int videoTimeSeconds);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int timerIntervalMs = 33, onceASecondMs = 1000;
    static constexpr int minimumWidth = 200, minimumHeight = 150;

    //==============================================================================
    bool needsUpdate = false;
    bool onVideoWatchPage = false;

    ModernLNF modernLnf;
    Palette* palette = nullptr;
    juce::SharedResourcePointer<Icons> icons;
    NewProjectAudioProcessor& audioProcessor;

    FavoritesBar favoritesBar;
    KVWebViewer webViewer;
    KVTextButton updateButton { "UPDATE" };
    IconTextButton resyncButton;
    IconButton recordButton, playPauseButton, stopButton, saveButton, clearButton, settingsButton,
        backButton, forwardButton, appsButton;
    KVToggleButton audioThroughToggle, recordAfterSoundToggle;
    AppRecordingPage appRecordingPage { audioProcessor };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> audioThroughAttachment, recordAfterSoundAttachment;
    WaveFormVisualizer waveform { audioProcessor };
    Divider divider;
    juce::Slider positionSlider, rangeSlider;
    juce::Label pageOverlay;
    SearchBar searchBox;

    juce::SharedResourcePointer<AlertDispatcher> alertDispatcher;
    juce::SharedResourcePointer<SettingsManager> settingsManager;
    juce::SharedResourcePointer<AWSManager> awsManager;
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;

    juce::Rectangle<int> transportPanel;
    UpdateCheck updateCheck { *settingsManager };

    /** Where the browser goes when a desktop application becomes the capture target. */
    juce::String videoSiteHomePage { KVWebViewer::getVideoSiteHomePage() };

    /** Runs the save dialog (asynchronously: the window goes on meanwhile). */
    SingleFileSelectingComponent::ChooserLauncher launchSaveDialog { SingleFileSelectingComponent::launchNativeChooser };

    /** Shows the preview's position on its slider, every frame while the preview plays or a take
        runs; anything else that moves it wakes it for one frame. */
    PeriodicCallback positionFollower { timerIntervalMs, [this] { return followPreviewPosition(); } };

private:
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void sourceChanged (std::wstring url) override;
    void playBackStateChanged (NewProjectAudioProcessor::PlaybackState) override;
    void recordingStateChanged (NewProjectAudioProcessor::RecordingState) override;
    void recordingDataAvailable (bool) override;
    void alertDispatched (const AlertDialouge&) override;
    void pageOpening (Page*) override;
    void pageClosing (Page*) override;
    void IPMConnectionMade() override;
    void IPMConnectionLost() override;

    void addChildren();
    void wireCallbacks();
    void setIcon (IconButton&, const juce::Drawable&, juce::Colour);
    static void setIconColour (IconButton&, juce::Colour);

    void refreshBrowserTarget();
    void chooseCaptureTarget (int id, const DesktopAppInfo&);
    void pollVideoTime();
    void showPreviewPosition();
    bool followPreviewPosition();
    void seekPreview();
    void setLoopRange();
    void resetRangeThumbs();
    void updateSaveButton();
    void saveRecording();
    void showTargetPage();

    bool hasNativeBrowser() const noexcept { return webViewer.getNativeView() != nullptr; }

    std::unique_ptr<juce::FileChooser> saveChooser;
    DelayedCall linkSettle;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NewProjectAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectAudioProcessorEditor)
};
