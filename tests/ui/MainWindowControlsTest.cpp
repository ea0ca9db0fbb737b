/*
 * Tests the main window headlessly over a real processor in a test HOME: child layout at several
 * sizes, start size and start page, the disclaimer, transport enabling and colours through takes
 * and previews, seeking and trimming with the sliders, a save refused during a take, popup pages
 * over the browser, and teardown. WindowRig owns a ProcessorRig and builds the editor on demand,
 * and RecordedWindow extends it by recording a take first. Tests drive controls by calling their
 * onClick handlers or setting values with synchronous notification. They then pump the rig so the
 * engine's notices reach the window. Tests that record prepare the rig and connect capture before
 * opening the editor.
 */
#include "../engine/ProcessorRig.h"

#include <NewProjectAudioProcessorEditor.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
    using Rect = juce::Rectangle<int>;

    /** A main window over a real processor in a test HOME, headless. */
    struct WindowRig
    {
        // Writes disclaimerAccepted into the app-state section before any editor exists, so the
        // editor built later by open sees it from the start. The default of true keeps the
        // disclaimer popup out of tests that are not about it.
        explicit WindowRig (bool disclaimerAccepted = true)
        {
            rig.processor->settingsManager->setProperty (SettingsManager::appStateSection, "disclaimerAccepted", disclaimerAccepted);
        }

        // Builds a new editor over the rig's processor and keeps ownership in editor. The returned
        // reference stays valid until editor is reset or open is called again.
        NewProjectAudioProcessorEditor& open()
        {
            editor = std::make_unique<NewProjectAudioProcessorEditor> (*rig.processor);
            return *editor;
        }

        /** Records blocks of a constant level, as the audio thread would during a take. */
        void captureBlocks (int count, float level = 0.5f)
        {
            // Each call records one block at the given level, so count sets the take's length in
            // blocks.
            for (int i = 0; i < count; ++i)
                rig.captureBlock (level);

            // Long enough for the engine's poll to deliver its notices on a loaded machine.
            rig.pump (400);
        }

        // Declared before editor, so members are destroyed in reverse order: the editor, which
        // refers to rig's processor, goes first.
        ProcessorRig rig;
        std::unique_ptr<NewProjectAudioProcessorEditor> editor;
    };

    // Maps every named child to its current bounds. The panel entry is the stored transport panel
    // rectangle rather than a component. Keys must match those used in LayoutCase::expected, since
    // at() throws on an unknown name.
    std::map<juce::String, Rect> layoutOf (NewProjectAudioProcessorEditor& w)
    {
        // clang-format off
        return { { "sideBar", w.favoritesBar.getBounds() },   { "resync", w.resyncButton.getBounds() },
                 { "audioThrough", w.audioThroughToggle.getBounds() }, { "recordAfterSound", w.recordAfterSoundToggle.getBounds() },
                 { "panel", w.transportPanel },               { "record", w.recordButton.getBounds() },
                 { "stop", w.stopButton.getBounds() },        { "play", w.playPauseButton.getBounds() },
                 { "save", w.saveButton.getBounds() },        { "clear", w.clearButton.getBounds() },
                 { "waveform", w.waveform.getBounds() },      { "position", w.positionSlider.getBounds() },
                 { "range", w.rangeSlider.getBounds() },      { "update", w.updateButton.getBounds() },
                 { "settings", w.settingsButton.getBounds() }, { "apps", w.appsButton.getBounds() },
                 { "back", w.backButton.getBounds() },        { "forward", w.forwardButton.getBounds() },
                 { "search", w.searchBox.getBounds() },       { "divider", w.divider.getBounds() },
                 { "browser", w.webViewer.getBounds() },      { "appPage", w.appRecordingPage.getBounds() },
                 { "overlay", w.pageOverlay.getBounds() } };
        // clang-format on
    }

    // One window size to lay out. The expected size differs from the requested one when the
    // request is below the minimum. expected names only the children worth pinning; all others are
    // checked only for non-negative size.
    struct LayoutCase
    {
        const char* name;
        int width, height;
        bool needsUpdate;
        int expectedWidth, expectedHeight;
        std::map<juce::String, Rect> expected;
    };

    class MainWindowLayout : public ::testing::TestWithParam<LayoutCase>
    {};
}

TEST_P (MainWindowLayout, PlacesEveryChild)
{
    const auto& c = GetParam();
    WindowRig window;
    auto& editor = window.open();

    // needsUpdate is set before the layout so the update button gets its slot. resized is then
    // called explicitly so the layout is rebuilt even when setSize leaves the size unchanged. In
    // UpdateDue the 66-pixel update button at 1408 moves settings and apps left by 77 (1441 to
    // 1364, 1408 to 1331) and narrows search by 77 (1249 to 1172).
    editor.needsUpdate = c.needsUpdate;
    editor.setSize (c.width, c.height);
    editor.resized();

    // In SnapsToMinimum a request for 150 x 100 ends at the 200 x 150 minimum.
    ASSERT_EQ (editor.getWidth(), c.expectedWidth);
    ASSERT_EQ (editor.getHeight(), c.expectedHeight);

    const auto layout = layoutOf (editor);

    // An empty Rect, as for update in Default, expects the child to be laid out with zero bounds.
    for (const auto& [name, rect] : c.expected)
        EXPECT_EQ (layout.at (name), rect) << name << " is " << layout.at (name).toString() << ", expected " << rect.toString();

    // Covers children missing from expected too; at the minimum size the search box shrinks to
    // zero width but must not go negative.
    for (const auto& [name, rect] : layout)
        EXPECT_TRUE (rect.getWidth() >= 0 && rect.getHeight() >= 0) << name;

    // Every layout stores the size it was made at, for the next start.
    const auto& settings = *window.rig.processor->settingsManager;
    // The settings hold a var, cast to int for comparison; the stored size is the snapped size,
    // not the requested one.
    EXPECT_EQ ((int) settings.getProperty (SettingsManager::settingsSection, "width"), c.expectedWidth);
    EXPECT_EQ ((int) settings.getProperty (SettingsManager::settingsSection, "height"), c.expectedHeight);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Cases, MainWindowLayout, ::testing::Values (
    LayoutCase { "Default", 1485, 885, false, 1485, 885,
                 { { "sideBar", { 0, 0, 60, 885 } },
                   { "resync", { 82, 834, 455, 35 } }, { "audioThrough", { 547, 834, 455, 35 } }, { "recordAfterSound", { 1007, 834, 450, 35 } },
                   { "panel", { 71, 763, 1403, 54 } },
                   { "record", { 77, 769, 42, 42 } }, { "stop", { 131, 769, 42, 42 } }, { "play", { 185, 769, 42, 42 } },
                   { "save", { 1361, 769, 42, 42 } }, { "clear", { 1415, 769, 42, 42 } },
                   { "waveform", { 244, 769, 1100, 42 } }, { "position", { 244, 742, 1100, 27 } }, { "range", { 244, 811, 1100, 27 } },
                   { "update", {} },
                   { "settings", { 1441, 11, 33, 33 } }, { "apps", { 1408, 11, 33, 33 } },
                   { "back", { 71, 11, 33, 33 } }, { "forward", { 104, 11, 33, 33 } },
                   { "search", { 148, 11, 1249, 33 } }, { "divider", { 60, 55, 1425, 1 } },
                   { "browser", { 60, 56, 1425, 686 } }, { "appPage", { 60, 56, 1425, 686 } },
                   { "overlay", { 0, 0, 1485, 885 } } } },
    LayoutCase { "UpdateDue", 1485, 885, true, 1485, 885,
                 { { "update", { 1408, 13, 66, 29 } }, { "settings", { 1364, 11, 33, 33 } }, { "apps", { 1331, 11, 33, 33 } },
                   { "search", { 148, 11, 1172, 33 } } } },
    LayoutCase { "Minimum", 200, 150, false, 200, 150,
                 { { "forward", { 104, 1, 8, 43 } }, { "search", { 112, 1, 0, 43 } }, { "settings", { 156, 1, 43, 43 } } } },
    LayoutCase { "SnapsToMinimum", 150, 100, false, 200, 150,
                 { { "forward", { 104, 1, 8, 43 } }, { "search", { 112, 1, 0, 43 } }, { "overlay", { 0, 0, 200, 150 } } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
// clang-format on

TEST (MainWindowStart, SizeFollowsTheStoredSizeWithinTheDisplay)
{
    struct Case
    {
        Rect display;
        int storedWidth, storedHeight;
        juce::Point<int> expected;
    };

    // 85 percent of 1920 x 1080 is 1632 x 918, above 1485 x 885, so the stored size stands. On
    // 1440 x 900 the cap is 1224 x 765, and it limits both the 3000 width and the 885 height. A
    // stored width of 150 rises to the minimum 200 while the height stays. Nothing stored gives
    // the 200 x 150 minimum. An empty display gives 0 x 0.
    for (const auto& c : { Case { { 1920, 1080 }, 1485, 885, { 1485, 885 } },       // 1632 x 918 do not limit
                           Case { { 1440, 900 }, 3000, 885, { 1224, 765 } },        // 85 % of the display
                           Case { { 1920, 1080 }, 150, 885, { 200, 885 } },         // below the minimum
                           Case { { 1920, 1080 }, 0, 0, { 200, 150 } },             // not stored
                           Case { {}, 1485, 885, { 0, 0 } } })                      // no display: the layout snaps
        EXPECT_EQ (NewProjectAudioProcessorEditor::getStartSize (c.display, c.storedWidth, c.storedHeight), c.expected)
            << c.display.toString() << " stored " << c.storedWidth << " x " << c.storedHeight;
}

TEST (MainWindowStart, PageResumesTheLastAddress)
{
    // The home page is used whenever no address was stored.
    const auto home = KVWebViewer::getVideoSiteHomePage();
    const juce::String watch ("https://www.youtube.com/watch?v=abc123");

    EXPECT_TRUE (home.startsWith ("https://"));
    EXPECT_EQ (NewProjectAudioProcessorEditor::getStartPage ({}, 12), home);
    // A watch address gets the resume time appended as a query parameter with the seconds as
    // given, even negative ones. Other addresses come back unchanged.
    EXPECT_EQ (NewProjectAudioProcessorEditor::getStartPage (watch, 12), watch + "&t=12");
    EXPECT_EQ (NewProjectAudioProcessorEditor::getStartPage (watch, -3), watch + "&t=-3");
    EXPECT_EQ (NewProjectAudioProcessorEditor::getStartPage ("http://127.0.0.1:8000/page.html", 12), "http://127.0.0.1:8000/page.html");
    EXPECT_EQ (NewProjectAudioProcessorEditor::getStartPage ("https://www.youtube.com/results?q=x", 12), "https://www.youtube.com/results?q=x");
}

TEST (MainWindowStart, DisclaimerCoversTheWindowUntilAccepted)
{
    // Each pass builds a fresh rig, so the stored acceptance of one pass never reaches the other.
    for (const auto accepted : { false, true })
    {
        WindowRig window (accepted);
        auto& editor = window.open();

        // Without acceptance the editor opens the disclaimer popup at construction and shows the
        // overlay beneath it.
        const auto* popup = editor.getCurrentPopupPage();
        EXPECT_EQ (popup != nullptr, ! accepted);
        EXPECT_EQ (editor.pageOverlay.isVisible(), ! accepted);

        if (popup != nullptr)
        {
            EXPECT_EQ (popup->getName(), "disclaimerPage");
        }
    }
}

namespace
{
    // The enabled flags of the six transport controls, compared as one value so a failing step
    // shows all of them at once.
    struct Enabled
    {
        bool record, play, position, range, waveform, save;

        bool operator== (const Enabled& o) const
        {
            return std::tie (record, play, position, range, waveform, save) == std::tie (o.record, o.play, o.position, o.range, o.waveform, o.save);
        }
    };

    // Lets gtest print both sides of a failed comparison.
    std::ostream& operator<< (std::ostream& s, const Enabled& e)
    {
        return s << "record " << e.record << ", play " << e.play << ", position " << e.position << ", range " << e.range
                 << ", waveform " << e.waveform << ", save " << e.save;
    }

    // Reads the flags in the same order as the fields of Enabled.
    Enabled enabledStates (NewProjectAudioProcessorEditor& w)
    {
        return { w.recordButton.isEnabled(), w.playPauseButton.isEnabled(), w.positionSlider.isEnabled(),
                 w.rangeSlider.isEnabled(), w.waveform.isEnabled(), w.saveButton.isEnabled() };
    }
}

// The controls follow the processor through a take, a preview and a clear. The save button is
// offered only while the recording holds data and no take runs.
TEST (MainWindowTransport, ControlsFollowTheProcessor)
{
    // Capture is connected before the window is built so the record button's takes receive the
    // rig's blocks.
    WindowRig window;
    window.rig.prepare();
    window.rig.connectCapture();
    auto& editor = window.open();

    // The steps share one window and run in order, so each expectation holds only after every
    // earlier step. Play presses set the toggle state without notification and then call onClick,
    // as a click on a toggle button would. During the second take the waveform stays enabled while
    // play, position, range and save are off. While the preview plays, record is off.
    struct Step
    {
        const char* event;
        std::function<void()> action;
        Enabled expected;
    };

    // clang-format off
    const std::vector<Step> steps {
        { "window built", [] {}, { true, false, false, false, false, false } },
        { "take started", [&] { editor.recordButton.onClick(); }, { true, false, false, false, false, false } },
        { "first block recorded", [&] { window.captureBlocks (4); }, { true, false, false, false, false, false } },
        { "take stopped", [&] { editor.stopButton.onClick(); }, { true, true, true, true, true, true } },
        { "preview playing", [&] { editor.playPauseButton.setToggleState (true, juce::dontSendNotification); editor.playPauseButton.onClick(); },
          { false, true, true, true, true, true } },
        { "preview paused", [&] { editor.playPauseButton.setToggleState (false, juce::dontSendNotification); editor.playPauseButton.onClick(); },
          { true, true, true, true, true, true } },
        { "second take started", [&] { editor.recordButton.onClick(); }, { true, false, false, false, true, false } },
        { "its first block", [&] { window.captureBlocks (2); }, { true, false, false, false, true, false } },
        { "second take stopped", [&] { editor.recordButton.onClick(); }, { true, true, true, true, true, true } },
        { "recording cleared", [&] { editor.clearButton.onClick(); window.rig.pump (400); }, { true, false, false, false, false, false } },
    };
    // clang-format on

    for (const auto& step : steps)
    {
        // The action runs first, then the six flags are compared with this step's expectation.
        step.action();
        EXPECT_EQ (enabledStates (editor), step.expected) << step.event;
    }

    // A window built over a stopped take offers everything at once.
    window.editor.reset();
    // The take is made on the processor with no editor alive, so the new editor must pick up the
    // recording's state at construction.
    window.rig.processor->setRecording (true);
    window.captureBlocks (3);
    window.rig.processor->setRecording (false);
    auto& second = window.open();
    EXPECT_EQ (enabledStates (second), (Enabled { true, true, true, true, true, true }));
}

TEST (MainWindowTransport, RecordIconTurnsRedDuringATakeAndThePlayIconFollowsThePreview)
{
    WindowRig window;
    auto& editor = window.open();
    // Alpha 0xff with full red and no green or blue.
    const juce::Colour red (0xffff0000);

    // The first click starts a take: the record icon turns red and the play icon dims to
    // half-transparent white (alpha 0x80).
    editor.recordButton.onClick();
    EXPECT_EQ (editor.recordButton.findColour (paletteColour3Id), red);
    EXPECT_EQ (editor.playPauseButton.findColour (paletteColour3Id), juce::Colours::white.withAlpha ((juce::uint8) 0x80));

    // A second click on record ends the take and returns its icon to white.
    editor.recordButton.onClick();
    EXPECT_EQ (editor.recordButton.findColour (paletteColour3Id), juce::Colours::white);

    // The state change is sent with notification so the editor hears of it; a playing preview
    // shows the play icon in the look and feel's accent colour.
    window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::playing, juce::sendNotification);
    EXPECT_EQ (editor.playPauseButton.findColour (paletteColour9Id), editor.modernLnf.accentColour);

    // The toggle is turned on without notification, so only the processor's stop can turn it off
    // again. The stop must clear the toggle and return the icon to white.
    editor.playPauseButton.setToggleState (true, juce::dontSendNotification);
    window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::stopped, juce::sendNotification);
    EXPECT_FALSE (editor.playPauseButton.getToggleState());
    EXPECT_EQ (editor.playPauseButton.findColour (paletteColour9Id), juce::Colours::white);
}

namespace
{
    /** A window over a stopped take of blocks x 512 frames. */
    struct RecordedWindow : WindowRig
    {
        // Records through the window's own buttons, record then stop, so the editor sees a normal
        // take. Zero blocks leaves an empty recording with nothing pressed.
        explicit RecordedWindow (int blocks)
        {
            rig.prepare();
            rig.connectCapture();
            open();

            if (blocks > 0)
            {
                editor->recordButton.onClick();
                captureBlocks (blocks);
                editor->stopButton.onClick();
            }

            // Delivers notices still pending from the stop, or from the window's construction when
            // no take was made.
            rig.pump();
        }

        juce::int64 length() const { return rig.processor->getRecordedLength(); }
        juce::int64 position() const { return rig.processor->getPreviewPosition(); }
    };
}

// The position slider runs from 0 to 10 and maps to a fraction of the recorded length. With 94
// blocks of 512 frames, 48128 in all, a value of 5.0 would seek to frame 24064.
TEST (MainWindowTransport, SeekingFollowsTheSliderUnlessAPlayingPreviewIsNotDragged)
{
    struct Case
    {
        const char* name;
        int blocks;
        bool playing, dragging;
        double value;
        bool seeks;
    };

    for (const auto& c : { Case { "stopped", 94, false, false, 5.0, true },
                           Case { "stopped near the end", 94, false, false, 9.99, true },
                           Case { "playing, display change", 94, true, false, 5.0, false },
                           Case { "playing, dragged", 94, true, true, 2.5, true },
                           Case { "empty recording", 0, false, false, 7.0, true } })
    {
        RecordedWindow window (c.blocks);
        auto& editor = *window.editor;

        if (c.playing)
            window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::playing, juce::sendNotification);

        // allowTransportChange marks the change as the user's drag. With a playing preview and no
        // such mark, a value change only updates the display and must not seek.
        editor.positionSlider.getProperties().set ("allowTransportChange", c.dragging);
        const auto before = window.position();
        editor.positionSlider.setValue (c.value, juce::sendNotificationSync);

        // The expected frame is computed in float and truncated toward zero. With an empty
        // recording the length is 0, so a seek lands on frame 0.
        const auto expected = c.seeks ? (juce::int64) ((float) window.length() * (float) (c.value / 10.0)) : before;
        EXPECT_EQ (window.position(), expected) << c.name;
    }
}

TEST (MainWindowTransport, PositionDisplayShowsThePreviewAndAPausedPreviewStaysPut)
{
    RecordedWindow window (94);
    auto& editor = *window.editor;
    const auto length = window.length();

    // The display follows a playing preview frame by frame (the rig moves it instead of a device).
    window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::playing, juce::sendNotification);

    // Covers the start, an arbitrary frame, a third and the very end. The slider is zeroed without
    // notification first, so the value read afterwards can only come from the display update.
    for (const auto frame : { (juce::int64) 0, (juce::int64) 12345, length / 3, length })
    {
        window.rig.processor->setPreviewPosition (frame);
        editor.positionSlider.setValue (0.0, juce::dontSendNotification);
        window.rig.pump (100);
        // The shown value is the frame's fraction of the length on the 0 to 10 scale; at frame
        // length it reads 10.
        EXPECT_NEAR (editor.positionSlider.getValue(), (double) frame / (double) length * 10.0, 1.0e-9) << frame;
    }

    // The shown value is never fed back into the position: a paused preview does not creep.
    window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::paused, juce::sendNotification);
    window.rig.processor->setPreviewPosition (33333);
    // 700 ms of display updates while paused; a value fed back from the display would have moved
    // the position away from 33333.
    window.rig.pump (700);
    EXPECT_EQ (window.position(), 33333);

    // With nothing running, a stop's rewind still shows.
    window.rig.processor->setPlaybackState (NewProjectAudioProcessor::PlaybackState::stopped, juce::sendNotification);
    // The stop rewinds the preview, and the slider shows 0 even though no preview is running.
    window.rig.pump (100);
    EXPECT_EQ (editor.positionSlider.getValue(), 0.0);
}

TEST (MainWindowTransport, RangeSliderSetsTheTrimRange)
{
    struct Case
    {
        const char* name;
        double low, high;
        juce::int64 previewBefore;
        bool previewMovesToStart;
        // When set, the case records a second take after the trim and checks the reset instead of
        // the trim itself.
        bool takeStartsAfter;   // the take resets the range, and the thumbs follow it
    };

    for (const auto& c : { Case { "both thumbs", 2.5, 7.5, 0, true, false },
                           Case { "lower thumb past the preview", 6.0, 10.0, 1000, true, false },
                           Case { "lower thumb before the preview", 1.0, 10.0, 30000, false, false },
                           Case { "upper thumb only", 0.0, 4.0, 30000, false, false },
                           Case { "a take started after the trim", 2.5, 7.5, 0, true, true } })
    {
        RecordedWindow window (94);
        auto& editor = *window.editor;
        auto& processor = *window.rig.processor;
        // Set beforehand so the check below shows that a trim marks the recording as unsaved.
        processor.savedToFile = true;
        processor.setPreviewPosition (c.previewBefore);

        // Sets both thumbs in one call with synchronous notification, so the processor's range is
        // updated before the checks.
        editor.rangeSlider.setMinAndMaxValues (c.low, c.high, juce::sendNotificationSync);

        if (c.takeStartsAfter)
        {
            // Starting a take resets the trim range to the whole recording, and the slider's
            // thumbs move back to 0 and 10.
            editor.recordButton.onClick();
            window.rig.pump();
            EXPECT_EQ (editor.rangeSlider.getMinValue(), 0.0) << c.name;
            EXPECT_EQ (editor.rangeSlider.getMaxValue(), 10.0) << c.name;

            // A nudge of the upper thumb after the take keeps the lower one at the start.
            window.captureBlocks (4);
            editor.stopButton.onClick();
            // Moves only the upper thumb to 9.0, giving fractions 0 and 0.9; the lower thumb stays
            // at the start instead of returning to the earlier 2.5.
            editor.rangeSlider.setMaxValue (9.0, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (processor.loopRange.startFraction, 0.0f) << c.name;
            EXPECT_FLOAT_EQ (processor.loopRange.endFraction, 0.9f) << c.name;
            continue;
        }

        const auto length = window.length();
        // Each fraction is the thumb value over 10, and each sample is the fraction times the
        // length, truncated. For 7.5 and 48128 frames that is 36096.
        const auto start = (float) (c.low / 10.0), end = (float) (c.high / 10.0);
        EXPECT_FLOAT_EQ (processor.loopRange.startFraction, start) << c.name;
        EXPECT_FLOAT_EQ (processor.loopRange.endFraction, end) << c.name;
        EXPECT_EQ (processor.loopRange.startSample, (juce::int64) (start * (float) length)) << c.name;
        EXPECT_EQ (processor.loopRange.endSample, (juce::int64) (end * (float) length)) << c.name;
        EXPECT_FALSE (processor.savedToFile.load()) << c.name;
        // In these cases the preview jumps to the start sample only when it lay before the new
        // start. Otherwise it stays put, even past the new end, as in upper thumb only, where
        // 30000 lies beyond 0.4 of the length.
        EXPECT_EQ (window.position(), c.previewMovesToStart ? processor.loopRange.startSample : c.previewBefore) << c.name;
    }
}

// The save dialog is asynchronous: a take can start while it is open. A file chosen then is not
// written, and the user is told why instead of finding nothing.
TEST (MainWindowTransport, ASaveChosenWhileATakeRunsIsRefusedWithAnAlert)
{
    for (const auto takeStarts : { false, true })
    {
        SCOPED_TRACE (takeStarts ? "a take started meanwhile" : "no take");
        RecordedWindow window (4);
        auto& editor = *window.editor;
        std::function<void (const juce::File&)> answer;
        // Replaces the file chooser so no real dialog opens. The result callback is kept so the
        // test can answer later, as an asynchronous dialog would.
        editor.launchSaveDialog = [&answer] (juce::FileChooser&, int, std::function<void (const juce::File&)> onResult)
        {
            answer = std::move (onResult);
        };

        editor.saveButton.onClick();
        ASSERT_TRUE (answer != nullptr);

        // The take starts between opening the dialog and choosing the file.
        if (takeStarts)
            editor.recordButton.onClick();

        const auto chosen = window.rig.home.getFolder().getChildFile ("Chosen.wav");
        // The chosen file lies in the test HOME, so whether it exists shows whether the window
        // wrote it.
        answer (chosen);
        window.rig.pump();

        EXPECT_EQ (chosen.existsAsFile(), ! takeStarts);
        // The refusal raises one error alert, which the window shows as one popup page; an
        // accepted save raises none.
        EXPECT_EQ (window.rig.alertTitles, takeStarts ? juce::StringArray ("Error") : juce::StringArray());
        EXPECT_EQ (editor.getNumPopupPages(), takeStarts ? 1 : 0);

        if (takeStarts)
        {
            // The message names both the refused path and the reason.
            EXPECT_TRUE (window.rig.alertMessages[0].contains (chosen.getFullPathName()));
            EXPECT_TRUE (window.rig.alertMessages[0].contains ("take is still running"));
        }
    }
}

TEST (MainWindowPopups, AnAlertHidesTheBrowserUntilItCloses)
{
    WindowRig window;
    auto& editor = window.open();
    ASSERT_TRUE (editor.webViewer.isVisible());

    // Each alert opens its own popup page, and both stack on the window.
    window.rig.alerts->sendAlert (AlertDispatcher::makeErrorAlert ("first"));
    window.rig.alerts->sendAlert (AlertDispatcher::makeErrorAlert ("second"));
    ASSERT_EQ (editor.getNumPopupPages(), 2);
    EXPECT_FALSE (editor.webViewer.isVisible());
    EXPECT_TRUE (editor.pageOverlay.isVisible());

    // Closing the newest leaves the other open, the browser still hidden.
    editor.getPopupPage (1)->closePage();
    ASSERT_EQ (editor.getNumPopupPages(), 1);
    EXPECT_FALSE (editor.webViewer.isVisible());
    EXPECT_TRUE (editor.pageOverlay.isVisible());
    EXPECT_TRUE (editor.getCurrentPopupPage()->isVisible());

    // Closing the last page brings the browser back and hides the overlay; the application page
    // stays hidden while capture targets the browser.
    editor.getCurrentPopupPage()->closePage();
    EXPECT_EQ (editor.getNumPopupPages(), 0);
    EXPECT_TRUE (editor.webViewer.isVisible());
    EXPECT_FALSE (editor.pageOverlay.isVisible());
    EXPECT_FALSE (editor.appRecordingPage.isVisible());

    // With a desktop application as the target, the application page comes back instead.
    window.rig.processor->captureFromBrowser = false;
    window.rig.alerts->sendAlert (AlertDispatcher::makeErrorAlert ("third"));
    editor.getCurrentPopupPage()->closePage();
    EXPECT_FALSE (editor.webViewer.isVisible());
    EXPECT_TRUE (editor.appRecordingPage.isVisible());
}

TEST (MainWindowPopups, EachPageControlOpensItsPage)
{
    WindowRig window;
    auto& editor = window.open();

    // Each control is paired with the name of the popup page it must open.
    const std::vector<std::pair<const char*, std::function<void()>>> controls {
        { "settingsPage", [&] { editor.settingsButton.onClick(); } },
        { "appsPage", [&] { editor.appsButton.onClick(); } },
        { "samplesPage", [&] { editor.favoritesBar.onSamplesClicked(); } },
        { "aboutPage", [&] { editor.favoritesBar.onAboutClicked(); } },
    };

    // Every page is closed before the next control is clicked, so each one starts with no popups
    // open.
    for (const auto& [name, click] : controls)
    {
        click();
        ASSERT_NE (editor.getCurrentPopupPage(), nullptr) << name;
        EXPECT_EQ (editor.getCurrentPopupPage()->getName(), name);
        EXPECT_FALSE (editor.webViewer.isVisible()) << name;

        editor.getCurrentPopupPage()->closePage();
        EXPECT_EQ (editor.getNumPopupPages(), 0) << name;
    }
}

TEST (MainWindowLifecycle, TeardownLeavesNoLookAndFeelAndKeepsTheSize)
{
    WindowRig window;
    auto& editor = window.open();
    // The editor installs its own look and feel as the default while it exists.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.modernLnf);
    editor.setSize (1000, 700);

    // An alert page is left open so teardown also covers a window with popups.
    window.rig.alerts->sendAlert (AlertDispatcher::makeErrorAlert ("open at exit"));
    // Destroying the editor removes its look and feel as the default and stores the window's last
    // size.
    window.editor.reset();

    // dynamic_cast finds no ModernLNF, so no editor look and feel is left installed as the
    // default.
    EXPECT_EQ (dynamic_cast<ModernLNF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    const auto& settings = *window.rig.processor->settingsManager;
    EXPECT_EQ ((int) settings.getProperty (SettingsManager::settingsSection, "width"), 1000);
    EXPECT_EQ ((int) settings.getProperty (SettingsManager::settingsSection, "height"), 700);
}
