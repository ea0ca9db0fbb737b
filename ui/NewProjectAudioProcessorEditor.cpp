/*
 * Builds the plugin window: the browser, or the application page while a desktop application is
 * the capture target, under a top row of navigation and search controls. A transport row with
 * waveform and sliders and a row of toggles sit below, with a favourites bar at the left. Button
 * and slider callbacks drive the processor, and its listener callbacks for playback, recording and
 * data enable, disable and re-icon the controls in return. Page loads update the address, the
 * stored URL and the capture target, and a once-a-second timer polls the update check and the
 * video time. Popups hide the web view behind a dimming overlay until they close.
 */
#include "NewProjectAudioProcessorEditor.h"

#include "AboutPage.h"
#include "AlertPopup.h"
#include "AppsPopup.h"
#include "DisclaimerPopup.h"
#include "SamplesPopup.h"
#include "SettingsPage.h"

#include <BookmarksPopupPage.h>
#include <Page.h>
#include <Palette.h>

namespace
{
    using PlaybackState = NewProjectAudioProcessor::PlaybackState;
    using RecordingState = NewProjectAudioProcessor::RecordingState;

    // Set on the position slider for the length of a user drag and read by seekPreview.
    const juce::Identifier allowTransportChange ("allowTransportChange");
    // Appended to a stored watch-page address to resume at the saved time, and cut off again when
    // such a page loads.
    const char* const timeParameter = "&t=";

    constexpr juce::uint32 panelColour = 0xff1e1e1e;
    constexpr juce::uint32 toggleBackground = 0xff212121;
    constexpr juce::uint32 resyncColour = 0xff1f1f1f;
    constexpr juce::uint32 plainBackground = 0xff060606;
    constexpr juce::uint32 recordingRed = 0xffff0000;
    constexpr int linkSettleDelayMs = 1000;
}

NewProjectAudioProcessorEditor::NewProjectAudioProcessorEditor (NewProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      EditorPageBase (this),
      audioProcessor (p)
{
    // Without a primary display the area is empty.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto start = getStartSize (display != nullptr ? display->totalArea : juce::Rectangle<int>(),
                                     (int) settingsManager->getProperty (SettingsManager::settingsSection, "width"),
                                     (int) settingsManager->getProperty (SettingsManager::settingsSection, "height"));
    // getStartSize falls back to the minimum size when nothing usable is stored.
    setSize (start.x, start.y);
    setResizable (true, true);

    audioProcessor.listeners.add (this);
    alertDispatcher->addListener (this);

    // The link to the capture daemon may be absent, and every use of it checks for null.
    if (audioProcessor.ipm != nullptr)
        audioProcessor.ipm->listeners.add (this);

    addChildren();
    wireCallbacks();

    // Only shown while the acceptance flag in the settings is false.
    if (! (bool) settingsManager->getProperty (SettingsManager::appStateSection, "disclaimerAccepted"))
        createPopupPage<DisclaimerPopup> ("disclaimerPage", DisclaimerPopup::boundsInWindow);

    // The window itself takes the theme too: its host window draws with the title bar's look,
    // which it would otherwise inherit, and paint would lose the palette.
    juce::LookAndFeel::setDefaultLookAndFeel (&modernLnf);
    setAllLookAndFeels (this, &modernLnf);
    setLookAndFeel (&modernLnf);

    // Drives timerCallback, which polls the update check and the video time.
    startTimer (onceASecondMs);
    // Listens for the browser's audio device setting, which is handled in
    // valueTreePropertyChanged.
    settingsManager->dataTree.addListener (this);

    // A window made while a desktop application is the target shows that application; the
    // browser stays hidden too while the disclaimer covers the window.
    if (! audioProcessor.captureFromBrowser)
    {
        appRecordingPage.setVisible (true);
        webViewer.setVisible (false);
        // Only the process id is known here, so the record is built from that id alone.
        appRecordingPage.setCurrentApp (DesktopAppInfo (audioProcessor.targetPID));
    }
}

NewProjectAudioProcessorEditor::~NewProjectAudioProcessorEditor()
{
    // Stops the timer first so that no poll runs during teardown. The default look-and-feel is
    // cleared before the member it points to is destroyed.
    stopTimer();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    settingsManager->dataTree.removeListener (this);
    alertDispatcher->removeListener (this);
    audioProcessor.listeners.remove (this);

    // Keeps the last window size and the application state for the next start.
    settingsManager->save();

    if (audioProcessor.ipm != nullptr)
        audioProcessor.ipm->listeners.remove (this);

    webViewer.removeListener (this);
    // Children and the window drop the member look-and-feel before it is destroyed with the
    // editor.
    setAllLookAndFeels (this, nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void NewProjectAudioProcessorEditor::addChildren()
{
    addAndMakeVisible (tooltipWindow.get());

    // The window hears every finished page load, the start page's included.
    webViewer.addListener (this);

    // Without a native browser the view is never given a start page.
    if (hasNativeBrowser())
        webViewer.navigate (getStartPage (audioProcessor.currentUrl, audioProcessor.videoTimeSeconds).toStdString());

    addAndMakeVisible (webViewer);
    // Added hidden; the constructor or showTargetPage makes it visible when an application is the
    // target.
    addChildComponent (appRecordingPage);
    addAndMakeVisible (searchBox);

    setIcon (backButton, *icons->backIcon, juce::Colours::white);
    addAndMakeVisible (backButton);
    setIcon (forwardButton, *icons->forwardIcon, juce::Colours::white);
    addAndMakeVisible (forwardButton);

    addAndMakeVisible (favoritesBar);

    resyncButton.setButtonText ("RE-SYNC");
    setIcon (resyncButton, *icons->syncIcon, juce::Colours::white);
    resyncButton.setTooltip ("Re-syncs the audio. Sometimes needed when outputting audio through the DAW");
    addAndMakeVisible (resyncButton);

    const juce::String recordAfterSoundText ("RECORD AFTER SOUND PLAYS");
    recordAfterSoundToggle.setButtonText (recordAfterSoundText);
    recordAfterSoundToggle.onText = recordAfterSoundText;
    recordAfterSoundToggle.offText = recordAfterSoundText;
    recordAfterSoundToggle.setTooltip ("When you press record, the recording process will wait until sound plays");
    addAndMakeVisible (recordAfterSoundToggle);

    // Read once, so that every transport control starts with the same enabled state.
    const auto hasData = audioProcessor.hasRecordedData.load();

    setIcon (playPauseButton, *icons->playIcon, juce::Colours::white);
    playPauseButton.setClickingTogglesState (true);
    playPauseButton.setEnabled (hasData);
    addAndMakeVisible (playPauseButton);

    setIcon (stopButton, *icons->stopIcon, juce::Colours::white);
    addAndMakeVisible (stopButton);
    setIcon (recordButton, *icons->recordIcon, juce::Colours::white);
    addAndMakeVisible (recordButton);

    audioThroughToggle.setTooltip ("Swap the audio from being outputted by the DAW, or by your default system output.");
    audioThroughToggle.onText = "AUDIO THROUGH DAW";
    audioThroughToggle.offText = "AUDIO THROUGH SYSTEM";
    // In the standalone build there is no DAW to route audio through, so the toggle is disabled.
    audioThroughToggle.setEnabled (audioProcessor.wrapperType != juce::AudioProcessor::wrapperType_Standalone);
    addAndMakeVisible (audioThroughToggle);

    // The attachments keep the two toggles in step with their parameters in both directions.
    audioThroughAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts, "audioThroughDaw", audioThroughToggle);
    recordAfterSoundAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.apvts, "recordAfterSound", recordAfterSoundToggle);

    setIcon (saveButton, *icons->downloadIcon, juce::Colours::white);
    addAndMakeVisible (saveButton);
    updateSaveButton();
    setIcon (clearButton, *icons->backspaceIcon, juce::Colours::white);
    addAndMakeVisible (clearButton);

    addAndMakeVisible (updateButton);
    setIcon (settingsButton, *icons->settingsIcon, juce::Colours::white);
    addAndMakeVisible (settingsButton);
    setIcon (appsButton, *icons->appsIcon, juce::Colours::white);
    addAndMakeVisible (appsButton);

    // A mostly opaque black layer, shown over the window while a page is open.
    pageOverlay.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    addChildComponent (pageOverlay);

    positionSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    positionSlider.setEnabled (hasData);
    addAndMakeVisible (positionSlider);

    waveform.setEnabled (hasData);
    addAndMakeVisible (waveform);

    rangeSlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    rangeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    rangeSlider.setEnabled (hasData);
    addAndMakeVisible (rangeSlider);

    addAndMakeVisible (divider);

    // The thumbs show the processor's range; writing it back once keeps both in step.
    const auto maximum = rangeSlider.getMaximum();
    rangeSlider.setMaxValue (maximum, juce::dontSendNotification);

    if (hasData)
    {
        // The maximum is placed first because a two-value slider clamps a new minimum to the
        // current maximum. The asynchronous notifications later run setLoopRange with these
        // values.
        rangeSlider.setMaxValue (audioProcessor.loopRange.endFraction * maximum, juce::sendNotificationAsync);
        rangeSlider.setMinValue (audioProcessor.loopRange.startFraction * maximum, juce::sendNotificationAsync);
    }
}

void NewProjectAudioProcessorEditor::wireCallbacks()
{
    // Typed text and bookmarks go through the search box, which navigates the web view.
    searchBox.onTextEntered = [this] { searchBox.submit (webViewer); };
    backButton.onClick = [this] { webViewer.goBack(); };
    forwardButton.onClick = [this] { webViewer.goForward(); };

    favoritesBar.onBookmarkClicked = [this] (const juce::String& url) { searchBox.openBookmark (webViewer, url); };
    favoritesBar.onAddBookmarkClicked = [this] { BookmarksPopupPage::open (*this, webViewer, audioProcessor.currentUrl); };
    favoritesBar.onSamplesClicked = [this] { createPopupPage<SamplesPopup> ("samplesPage", SamplesPopup::popupBounds, audioProcessor); };
    // The about page takes the whole window.
    favoritesBar.onAboutClicked = [this] { createPopupPage<AboutPage> ("aboutPage", [] (juce::Rectangle<int> area) { return area; }); };

    settingsButton.onClick = [this] { SettingsPage::open (*this); };

    appsButton.onClick = [this]
    {
        // The browser's entry is preselected when the target process is the web view's own
        // process.
        AppsPopup::open (*this, AppsPopup::getSelectedId (audioProcessor.targetPID, webViewer.getPID()),
                         [this] (int id, const DesktopAppInfo& info) { chooseCaptureTarget (id, info); });
    };

    updateButton.onClick = [this] { updateCheck.openDownloadPage(); };

    // The update button is only laid out while needsUpdate is set, so a layout pass makes room for
    // it.
    updateCheck.onUpdateDue = [this]
    {
        needsUpdate = true;
        resized();
    };

    // Toggles recording from the processor's current flag.
    recordButton.onClick = [this] { audioProcessor.setRecording (! audioProcessor.isRecording.load()); };

    // Stop also ends a running take.
    stopButton.onClick = [this]
    {
        audioProcessor.setPlaybackState (PlaybackState::stopped, juce::sendNotification);

        if (audioProcessor.isRecording.load())
            audioProcessor.setRecording (false);
    };

    playPauseButton.onClick = [this]
    {
        // With clicking toggling the state, the toggle already shows the new state when onClick
        // runs.
        audioProcessor.setPlaybackState (playPauseButton.getToggleState() ? PlaybackState::playing : PlaybackState::paused,
                                         juce::sendNotification);
    };

    saveButton.onClick = [this] { saveRecording(); };

    // Clears the take and its recording state, then redraws the now empty waveform.
    clearButton.onClick = [this]
    {
        audioProcessor.clearRecordingBuffer();
        audioProcessor.setRecording (false);
        waveform.repaint();
    };

    // Only sets a flag on the processor; nothing else happens here.
    resyncButton.onClick = [this] { audioProcessor.resyncRequested = true; };

    audioThroughToggle.onClick = [this]
    {
        handleDeviceSwitchToggle (audioThroughToggle.getToggleState());

        // The resync click is posted, and the weak reference drops it if the window has gone by
        // then.
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<NewProjectAudioProcessorEditor> (this)]
        {
            if (weakThis != nullptr)
                weakThis->resyncButton.triggerClick();
        });
    };

    // Marks the span of a user drag so that seekPreview seeks even while the preview plays.
    positionSlider.onDragStart = [this] { positionSlider.getProperties().set (allowTransportChange, true); };
    positionSlider.onDragEnd = [this] { positionSlider.getProperties().set (allowTransportChange, false); };
    positionSlider.onValueChange = [this] { seekPreview(); };
    rangeSlider.onValueChange = [this] { setLoopRange(); };
}

void NewProjectAudioProcessorEditor::setIcon (IconButton& button, const juce::Drawable& drawable, juce::Colour colour)
{
    button.icon.setPath (drawable.getOutlineAsPath());
    setIconColour (button, colour);
}

void NewProjectAudioProcessorEditor::setIconColour (IconButton& button, juce::Colour colour)
{
    button.setColour (paletteColour3Id, colour);
    button.setColour (paletteColour9Id, colour);
}

//==============================================================================
juce::Point<int> NewProjectAudioProcessorEditor::getStartSize (juce::Rectangle<int> displayArea, int storedWidth, int storedHeight)
{
    // Caps each stored dimension at 85% of the display's.
    const auto limit = [] (int displaySize) { return (int) (0.85f * (float) displaySize); };

    // A display of 1920 x 1080 with a stored size of 2000 x 900 gives 1632 x 900. A stored value
    // below the minimum, such as 0 for a missing setting, gives the minimum.
    return { storedWidth >= minimumWidth ? juce::jmin (limit (displayArea.getWidth()), storedWidth) : minimumWidth,
             storedHeight >= minimumHeight ? juce::jmin (limit (displayArea.getHeight()), storedHeight) : minimumHeight };
}

juce::String NewProjectAudioProcessorEditor::getStartPage (const juce::String& lastUrl, int videoTimeSeconds)
{
    // With no stored address the view opens the video site's home page.
    if (lastUrl.isEmpty())
        return KVWebViewer::getVideoSiteHomePage();

    // A watch page resumes at the saved time: an address containing the marker, with 42 seconds
    // saved, gets "&t=42" appended.
    if (lastUrl.contains (KVWebViewer::getVideoWatchPageMarker()))
        return lastUrl + timeParameter + juce::String (videoTimeSeconds);

    return lastUrl;
}

// Depth-first over every descendant; root itself is not changed.
void NewProjectAudioProcessorEditor::setAllLookAndFeels (juce::Component* root, juce::LookAndFeel_V4* lookAndFeel)
{
    if (root == nullptr)
        return;

    for (auto* child : root->getChildren())
    {
        child->setLookAndFeel (lookAndFeel);
        setAllLookAndFeels (child, lookAndFeel);
    }
}

//==============================================================================
void NewProjectAudioProcessorEditor::lookAndFeelChanged()
{
    // Without a palette the colours stay as they are, and paint uses its plain fallback.
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    updateButton.setColour (juce::TextButton::buttonColourId, palette->accentColour);
    updateButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);

    audioThroughToggle.setColour (paletteColour1Id, juce::Colour (toggleBackground));
    recordAfterSoundToggle.setColour (paletteColour1Id, juce::Colour (toggleBackground));

    resyncButton.setColour (juce::TextButton::buttonColourId, juce::Colour (resyncColour));
    setIconColour (resyncButton, juce::Colours::white);

    divider.setColour (Divider::backgroundColourId, palette->controlColour);
    favoritesBar.setLookAndFeel (palette);

    // The search bar's font follows the new look at its own height.
    searchBox.resized();
}

void NewProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Plain background until a palette is set.
    if (palette == nullptr)
    {
        g.fillAll (juce::Colour (plainBackground));
        return;
    }

    g.fillAll (palette->backgroundColour);
    g.setColour (juce::Colour (panelColour));
    g.fillRoundedRectangle (transportPanel.toFloat(), 2.0f * palette->cornerRadius);
}

void NewProjectAudioProcessorEditor::resized()
{
    const auto W = getWidth(), H = getHeight();

    // setSize triggers another resized at the allowed size, so this pass stops here.
    if (W < minimumWidth || H < minimumHeight)
    {
        setSize (juce::jmax (W, minimumWidth), juce::jmax (H, minimumHeight));
        return;
    }

    // The size is stored at each layout and written to disk by the destructor.
    settingsManager->setProperty (SettingsManager::settingsSection, "width", W);
    settingsManager->setProperty (SettingsManager::settingsSection, "height", H);

    // For H = 800: m = 10 and e = 5.
    const auto m = H / 80, e = H / 160;
    auto area = getLocalBounds();

    // The favourites bar is a fixed 60-pixel strip at the left, the full height of the window.
    favoritesBar.setBounds (area.removeFromLeft (60));

    area.removeFromBottom (m);

    // Bottom row: RE-SYNC and the two toggles.
    const auto inner = area.removeFromBottom (juce::jmin (H / 16, 45)).reduced (2 * m, e);
    // The bottom row is min(H / 16, 45) tall, less 2m at each side and e top and bottom: 45 - 10 =
    // 35 for H = 800. Each control takes a third of the width, less the small gaps.
    const auto w3 = inner.getWidth() / 3;
    resyncButton.setBounds (inner.getX(), inner.getY(), juce::jmax (0, w3 - e), inner.getHeight());
    audioThroughToggle.setBounds (inner.getX() + w3 + e, inner.getY(), juce::jmax (0, w3 - e), inner.getHeight());
    recordAfterSoundToggle.setBounds (inner.getX() + 2 * w3 + e, inner.getY(), juce::jmax (0, w3 - 2 * e), inner.getHeight());

    area.removeFromBottom (4);

    // Transport row: three buttons at the left, two at the right, the waveform between them.
    const auto t = juce::jmin (H / 12, 70);
    // The transport row height t = min(H / 12, 70) is 66 for H = 800. Trimmed by m at the sides
    // and t / 8 = 8 top and bottom, the panel is 50 tall and p = 6.
    transportPanel = area.removeFromBottom (t).reduced (m, t / 8);
    const auto th = transportPanel.getHeight(), p = th / 8;

    auto strip = transportPanel.withTrimmedRight (m);
    // Cuts squares of the panel's height from either end, narrowed only when little width remains.
    // From the left come record, stop and play; at the right end comes clear, with save just
    // inside it.
    const auto takeSquare = [&strip, th] (bool fromLeft)
    {
        const auto side = juce::jmin (strip.getWidth(), th);
        return fromLeft ? strip.removeFromLeft (side) : strip.removeFromRight (side);
    };

    recordButton.setBounds (takeSquare (true).reduced (p));
    stopButton.setBounds (takeSquare (true).reduced (p));
    playPauseButton.setBounds (takeSquare (true).reduced (p));
    clearButton.setBounds (takeSquare (false).reduced (p));
    saveButton.setBounds (takeSquare (false).reduced (p));

    // The waveform takes what is left between the squares, inset by m at each side and by p top
    // and bottom.
    const juce::Rectangle<int> waveArea (strip.getX() + m, transportPanel.getY() + p,
                                         juce::jmax (0, strip.getWidth() - 2 * m), juce::jmax (0, th - 2 * p));

    area.removeFromBottom (th / 4);

    waveform.setBounds (waveArea);
    // The position slider sits half a row height above the waveform, and the range slider the same
    // height below it.
    positionSlider.setBounds (waveArea.getX(), waveArea.getY() - th / 2, waveArea.getWidth(), th / 2);
    rangeSlider.setBounds (waveArea.getX(), waveArea.getBottom(), waveArea.getWidth(), th / 2);

    // Top row: navigation, search, apps and settings, and the update notice when one is due.
    const auto T = juce::jmax (45, H / 16);
    auto c = area.removeFromTop (T).reduced (m);
    const auto ch = c.getHeight();

    if (needsUpdate)
    {
        // Two icon-widths wide (60 in the example), with its height trimmed by ch / 12 top and
        // bottom.
        const auto update = c.removeFromRight (juce::jmin (2 * ch, c.getWidth()));
        updateButton.setBounds (update.getX(), m + ch / 12, update.getWidth(), juce::jmax (0, ch - 2 * (ch / 12)));
        // The label font is half the button's height, in the palette's main font when one is set.
        updateButton.font = (palette != nullptr ? palette->mainFont : juce::Font()).withHeight (0.5f * (float) updateButton.getHeight());
        c.removeFromRight (m);
    }

    settingsButton.setBounds (c.removeFromRight (ch));
    appsButton.setBounds (c.removeFromRight (ch));
    c.removeFromRight (m);
    backButton.setBounds (c.removeFromLeft (ch));
    forwardButton.setBounds (c.removeFromLeft (ch));
    c.removeFromLeft (m);
    searchBox.setBounds (c);

    divider.setBounds (area.removeFromTop (1));
    // Both share the page area; the constructor and showTargetPage decide which one is visible.
    appRecordingPage.setBounds (area);
    webViewer.setBounds (area);

    // The overlay covers the whole window, favourites bar included.
    pageOverlay.setBounds (getLocalBounds());
}

//==============================================================================
void NewProjectAudioProcessorEditor::timerCallback()
{
    updateCheck.onceASecond();
    pollVideoTime();
}

bool NewProjectAudioProcessorEditor::followPreviewPosition()
{
    showPreviewPosition();
    // True while a take or a preview is running.
    return audioProcessor.isTakeOrPreviewRunning();
}

void NewProjectAudioProcessorEditor::showPreviewPosition()
{
    // The length is clamped to at least 1 so an empty take cannot divide by zero. Position 24000
    // of 48000 on a slider maximum of 1000 shows 500.
    const auto length = juce::jmax ((juce::int64) 1, audioProcessor.getRecordedLength());
    const auto value = (double) audioProcessor.getPreviewPosition() / (double) length * positionSlider.getMaximum();

    // Shown without notification: a seek from the shown value would round the position down a
    // frame now and then, and a paused preview would creep back towards the start.
    positionSlider.setValue (value, juce::dontSendNotification);
}

void NewProjectAudioProcessorEditor::seekPreview()
{
    const auto dragging = (bool) positionSlider.getProperties().getWithDefault (allowTransportChange, false);

    // While the preview plays, a value change counts only if it comes from a user drag.
    if (audioProcessor.previewState.load() == PlaybackState::playing && ! dragging)
        return;

    // A fraction of 0.25 over a length of 48000 seeks to 12000. The length is the shorter of the
    // take and the preview source, so the seek stays inside both.
    const auto fraction = (float) (positionSlider.getValue() / positionSlider.getMaximum());
    const auto length = juce::jmin (audioProcessor.getRecordedLength(), audioProcessor.previewSource.getTotalLength());
    audioProcessor.setPreviewPosition ((juce::int64) ((float) length * fraction));
    waveform.followProcessor();
}

void NewProjectAudioProcessorEditor::setLoopRange()
{
    const auto maximum = rangeSlider.getMaximum();
    // Thumbs at 250 and 750 on a maximum of 1000 set the trim to 0.25 to 0.75.
    audioProcessor.setTrimRange ((float) (rangeSlider.getMinValue() / maximum), (float) (rangeSlider.getMaxValue() / maximum));
    positionFollower.wake();
    waveform.followProcessor();
    waveform.repaint();
}

void NewProjectAudioProcessorEditor::resetRangeThumbs()
{
    // The asynchronous notification later runs setLoopRange, which resets the trim to the full
    // take.
    rangeSlider.setMinAndMaxValues (0.0, rangeSlider.getMaximum(), juce::sendNotificationAsync);
}

void NewProjectAudioProcessorEditor::updateSaveButton()
{
    // A take that is still running has nothing to save yet: the processor refuses it.
    saveButton.setEnabled (audioProcessor.hasRecordedData.load() && ! audioProcessor.isRecording.load());
}

void NewProjectAudioProcessorEditor::saveRecording()
{
    // Held in a member so that the chooser outlives this call while its dialog is open.
    saveChooser = std::make_unique<juce::FileChooser> ("Save Location", settingsManager->getLatestDefaultFileFromSampleLocation(), "*.wav");

    const auto chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                            | juce::FileBrowserComponent::warnAboutOverwriting;

    // The processor tells the user when it cannot write: a take may have started meanwhile.
    launchSaveDialog (*saveChooser, chooserFlags, [weakThis = juce::WeakReference<NewProjectAudioProcessorEditor> (this)] (const juce::File& file)
    {
        // A cancelled dialog gives an empty path; the root of a drive is refused as well.
        if (weakThis == nullptr || file.getFullPathName().isEmpty() || file.isRoot())
            return;

        weakThis->audioProcessor.writeToWavFile (file);
    });
}

//==============================================================================
void NewProjectAudioProcessorEditor::playBackStateChanged (PlaybackState state)
{
    positionFollower.wake();

    switch (state)
    {
        // The toggle is cleared without notification, so its onClick does not send a new playback
        // state.
        case PlaybackState::idle:
        case PlaybackState::stopped:
            recordButton.setEnabled (true);
            playPauseButton.setToggleState (false, juce::dontSendNotification);
            setIcon (playPauseButton, *icons->playIcon, juce::Colours::white);
            break;

        // A pause keeps the toggle's state and only shows the play icon again.
        case PlaybackState::paused:
            recordButton.setEnabled (true);
            setIcon (playPauseButton, *icons->playIcon, juce::Colours::white);
            break;

        // Recording is blocked while the preview plays.
        case PlaybackState::playing:
            recordButton.setEnabled (false);
            setIcon (playPauseButton, *icons->pauseIcon, palette != nullptr ? palette->accentColour : juce::Colours::white);
            break;
    }

    playPauseButton.repaint();
}

void NewProjectAudioProcessorEditor::recordingStateChanged (RecordingState state)
{
    positionFollower.wake();

    // A take in progress locks the preview controls and returns the trim thumbs to the full range.
    if (state == RecordingState::recording)
    {
        playPauseButton.setEnabled (false);
        setIconColour (playPauseButton, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        setIcon (recordButton, *icons->recordingIcon, juce::Colour (recordingRed));
        positionSlider.setEnabled (false);
        rangeSlider.setEnabled (false);
        resetRangeThumbs();
    }
    else
    {
        playPauseButton.setEnabled (true);
        setIconColour (playPauseButton, juce::Colours::white);
        setIcon (recordButton, *icons->recordIcon, juce::Colours::white);

        // Videos are stopped only when something was recorded and the setting asks for it.
        if (audioProcessor.hasRecordedData.load()
            && (bool) settingsManager->getProperty (SettingsManager::settingsSection, "stopPlaybackOnRecordStop"))
            webViewer.stopAllPlayingVideos();

        positionSlider.setEnabled (true);
        rangeSlider.setEnabled (true);
        waveform.setEnabled (true);
    }

    updateSaveButton();
    recordButton.repaint();
}

void NewProjectAudioProcessorEditor::recordingDataAvailable (bool available)
{
    positionFollower.wake();

    // Data arriving during a take keeps these controls locked but leaves the position slider as it
    // is.
    if (available && audioProcessor.recordingState == RecordingState::recording)
    {
        playPauseButton.setEnabled (false);
        rangeSlider.setEnabled (false);
        waveform.setEnabled (false);
    }
    else
    {
        playPauseButton.setEnabled (available);
        positionSlider.setEnabled (available);
        rangeSlider.setEnabled (available);
        waveform.setEnabled (available);

        // With nothing recorded the trim returns to the full range.
        if (! available)
            resetRangeThumbs();
    }

    updateSaveButton();
}

//==============================================================================
void NewProjectAudioProcessorEditor::sourceChanged (std::wstring url)
{
    // Converts the wide address from the web view to a JUCE string.
    const juce::String address (url.c_str());

    searchBox.showPageAddress (address);
    audioProcessor.currentUrl = address;
    // The flag decides whether the timer polls the video time.
    onVideoWatchPage = address.contains (KVWebViewer::getVideoWatchPageMarker());

    if (onVideoWatchPage)
    {
        // Everything from the first "&t=" on is dropped, so the address stored for the next start
        // carries no time.
        if (audioProcessor.currentUrl.contains (timeParameter))
            audioProcessor.currentUrl = audioProcessor.currentUrl.upToFirstOccurrenceOf (timeParameter, false, false);
    }
    else
    {
        // Away from watch pages there is no time to resume.
        audioProcessor.videoTimeSeconds = 0;
    }

    // While the browser is the target, the web view's process id is read again on every load.
    if (audioProcessor.captureFromBrowser)
        refreshBrowserTarget();
}

void NewProjectAudioProcessorEditor::refreshBrowserTarget()
{
    const auto pid = webViewer.getPID();
    audioProcessor.targetPID = pid;

    // With no process id yet, the target becomes 0 and capture is not started.
    if (pid == 0)
        return;

    audioProcessor.captureFromBrowser = true;

    // Capture starts only once the processor has been prepared.
    if (audioProcessor.prepared.load())
        audioProcessor.startUpAudioCapture();
}

void NewProjectAudioProcessorEditor::chooseCaptureTarget (int id, const DesktopAppInfo& info)
{
    if (id == AppsPopup::browserItemId)
    {
        refreshBrowserTarget();
    }
    else
    {
        // Leaving the browser for an application sends the view back to the home page.
        if (hasNativeBrowser())
            webViewer.navigate (videoSiteHomePage.toStdString());

        audioProcessor.targetPID = id;

        // An id of 0 sets the target to 0 but leaves the browser flag and capture as they were.
        if (id != 0)
        {
            audioProcessor.captureFromBrowser = false;

            if (audioProcessor.prepared.load())
                audioProcessor.startUpAudioCapture();
        }

        appRecordingPage.setCurrentApp (info);
    }

    // Sends the current audio route again, now for the new target's process.
    handleDeviceSwitchToggle (audioThroughToggle.getToggleState());
}

void NewProjectAudioProcessorEditor::pollVideoTime()
{
    if (! onVideoWatchPage)
        return;

    // Asks the view for the current video time. The answer is parsed as a number and truncated:
    // "61.7" gives 61, and text that is not a number gives 0.
    webViewer.getCurrentYouTubeVideoTime ([weakThis = juce::WeakReference<NewProjectAudioProcessorEditor> (this)] (std::string answer)
    {
        if (weakThis != nullptr)
            weakThis->audioProcessor.videoTimeSeconds = (int) juce::String (answer).getFloatValue();
    });
}

void NewProjectAudioProcessorEditor::IPMConnectionMade()
{
    // Waits linkSettleDelayMs, one second, before reading the browser's process id.
    linkSettle.callAfter (linkSettleDelayMs, [this] { refreshBrowserTarget(); });
}

void NewProjectAudioProcessorEditor::IPMConnectionLost()
{
    // The link server tells the user; nothing reconnects.
}

void NewProjectAudioProcessorEditor::handleDeviceSwitchToggle (bool throughDaw)
{
    if (audioProcessor.ipm == nullptr)
        return;

    // The var takes a reference to the object and owns it from then on.
    auto* payload = new juce::DynamicObject();
    // The browser's current process id while the browser is the target, and the stored target
    // otherwise.
    payload->setProperty ("PID", audioProcessor.captureFromBrowser ? webViewer.getPID() : audioProcessor.targetPID);
    // Through the DAW the target's process is muted; through the system it is unmuted.
    audioProcessor.ipm->sendMessage (throughDaw ? MessageID::swapPIDMuted : MessageID::swapPIDUnmuted, juce::var (payload));
    audioProcessor.monitorCaptured = throughDaw;
}

//==============================================================================
void NewProjectAudioProcessorEditor::showTargetPage()
{
    // Exactly one of the two is visible, decided by the browser flag.
    webViewer.setVisible (audioProcessor.captureFromBrowser);
    appRecordingPage.setVisible (! audioProcessor.captureFromBrowser);
}

void NewProjectAudioProcessorEditor::pageOpening (Page* page)
{
    if (page == nullptr)
        return;

    // The web view is hidden and the overlay and page are brought to the front over everything
    // else.
    webViewer.setVisible (false);
    pageOverlay.setVisible (true);
    pageOverlay.toFront (true);
    page->setVisible (true);
    page->toFront (true);
    resized();
}

void NewProjectAudioProcessorEditor::pageClosing (Page* page)
{
    if (page != nullptr)
    {
        // Closing a page restores whichever of the browser and the application page is the target,
        // not always the browser.
        showTargetPage();
        pageOverlay.setVisible (false);
        page->setVisible (false);
    }

    // The base class is called even for a null page.
    EditorPageBase::pageClosing (page);
}

void NewProjectAudioProcessorEditor::alertDispatched (const AlertDialouge& alert)
{
    // Each dispatched alert opens a popup of its own.
    createPopupPage<AlertPopup> ("alertPage", AlertPopup::boundsInWindow, alert);
}

void NewProjectAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A new browser audio device re-sends the unmuted route, but only while the audio goes through
    // the system.
    if (property == juce::Identifier ("webBrowserAudioDeviceUUID") && ! audioThroughToggle.getToggleState())
        handleDeviceSwitchToggle (false);
}

//==============================================================================
juce::AudioProcessorEditor* NewProjectAudioProcessor::createEditor()
{
    // The host takes ownership of the returned editor.
    return new NewProjectAudioProcessorEditor (*this);
}
