// The main road through the real program: a user accepts the disclaimer, types a page's address,
// the page plays a tone, the window makes the page's process the capture target, the user
// records about two seconds, stops, and drags the take out of the waveform onto a drop target;
// the sample folder and the catalogue then hold the take.

#include "AppUnderTest.h"
#include "../engine/WavTestFile.h"

#include <SampleManager.h>
#include <ToneAnalysis.h>
#include <XdndDropTarget.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
    juce::File artefactFolder()
    {
        const auto* folder = std::getenv ("QV_ARTEFACT_DIR");
        return folder != nullptr ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    bool isRecordingRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

    int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*matches) (juce::Colour))
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    juce::String describe (const std::vector<double>& levels)
    {
        juce::String text;

        for (auto level : levels)
            text << juce::String (level, 2) << " ";

        return text;
    }

    // The recording icon is a filled red shape; a handful of red pixels could be anything.
    constexpr int redPixelsOfTheRecordingIcon = 100;
}

TEST (AppEndToEnd, RecordsThePagesToneAndDragsItOutAsANewSample)
{
    AppUnderTest app (std::getenv ("QV_APP_PATH"), std::getenv ("QV_DAEMON_PATH"));
    ASSERT_TRUE (app.display.isRunning());
    ASSERT_TRUE (app.server.isRunning());
    ASSERT_TRUE (app.app->isStarted());
    ASSERT_TRUE (app.input.isConnected());
    ASSERT_TRUE (app.waitForWindow()) << app.getLog();

    const auto keepScreenshot = [&app] (const juce::String& name)
    {
        const auto file = artefactFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        XvfbDisplay::savePng (app.captureWindow(), file);
        return file.getFullPathName();
    };

    // Whether the record icon shows a recording, read off the screen; nothing while the
    // transport row is not in plain view (a popup's shade over it, or no picture).
    const auto recordIconShowsRecording = [&app]() -> std::optional<bool>
    {
        const auto shot = app.captureWindow();
        const auto content = app.contentOriginInCapture();

        if (shot.getPixelAt (content.x + AppUnderTest::transportPanelEdge.x, content.y + AppUnderTest::transportPanelEdge.y)
            != juce::Colour (AppUnderTest::transportPanelColour))
            return std::nullopt;

        return countPixels (shot, AppUnderTest::recordButtonArea + content, isRecordingRed) > redPixelsOfTheRecordingIcon;
    };

    ASSERT_TRUE (app.acceptDisclaimer()) << keepScreenshot ("app-end-to-end-disclaimer.png") << "\n"
                                         << app.getLog();

    // A key press lost on a loaded machine is typed again; the page's request shows it arrived.
    const auto pageRequested = [&app] { return app.http.getRequestedPaths().contains ("/tone.html"); };

    for (int attempt = 0; attempt < 3 && ! pageRequested(); ++attempt)
    {
        app.openAddress (app.http.getUrl ("/tone.html"));
        AppUnderTest::waitUntil (pageRequested, 30000);
    }

    ASSERT_TRUE (pageRequested()) << "the typed address loads: " << keepScreenshot ("app-end-to-end-address.png");

    // The window names the page's web process as the target; the daemon moves its stream onto
    // its own sink, where the page plays on.
    ASSERT_TRUE (AppUnderTest::waitUntil ([&] { return app.isCapturedAndPlaying (app.findChild ("WebKitWebProces")); }, 120000))
        << "the page's tone is captured: " << keepScreenshot ("app-end-to-end-capture.png") << "\n"
        << app.getLog()
        << app.server.pactl ({ "list", "sink-inputs" }).value_or ("");

    // The record button toggles, and a loaded machine may lose a click or show the red icon
    // late: a click that shows nothing is followed by stop (which never starts anything) and a
    // fresh record click, so no second click can end a take that only looks unstarted.
    const auto recordClickTime = juce::Time::getMillisecondCounter();
    const auto recording = [&] { return recordIconShowsRecording() == std::optional<bool> (true); };

    for (int attempt = 0; attempt < 3 && ! recording(); ++attempt)
    {
        if (attempt > 0)
        {
            app.input.click (app.at (AppUnderTest::stopButton));
            juce::Thread::sleep (1000);     // beyond the double-click time
        }

        app.input.click (app.at (AppUnderTest::recordButton));
        AppUnderTest::waitUntil (recording, 20000);
    }

    ASSERT_TRUE (recording()) << "the record icon turns red: " << keepScreenshot ("app-end-to-end-record.png") << "\n"
                              << app.getLog();

    // The window while recording, kept as the run's artefact and probed.
    const auto shot = app.captureWindow();
    const auto screenshot = artefactFolder().getChildFile ("app-end-to-end-recording.png");
    screenshot.getParentDirectory().createDirectory();
    EXPECT_TRUE (XvfbDisplay::savePng (shot, screenshot));

    const auto content = app.contentOriginInCapture();
    EXPECT_EQ (shot.getPixelAt (content.x + AppUnderTest::transportPanelEdge.x, content.y + AppUnderTest::transportPanelEdge.y),
               juce::Colour (AppUnderTest::transportPanelColour))
        << screenshot.getFullPathName();
    EXPECT_GT (countPixels (shot, AppUnderTest::recordButtonArea + content, isRecordingRed), redPixelsOfTheRecordingIcon)
        << screenshot.getFullPathName();

    // The take's length: about two seconds of the page's tone.
    juce::Thread::sleep (2000);
    const auto stopped = [&] { return recordIconShowsRecording() == std::optional<bool> (false); };

    for (int attempt = 0; attempt < 3 && ! stopped(); ++attempt)
    {
        app.input.click (app.at (AppUnderTest::stopButton));
        AppUnderTest::waitUntil (stopped, 15000);
    }

    const auto streamsAtStop = app.server.pactl ({ "list", "sink-inputs" }).value_or ("");
    ASSERT_TRUE (stopped()) << "the recording stops: " << keepScreenshot ("app-end-to-end-stop.png") << "\n"
                            << app.getLog();
    const auto secondsRecording = (juce::Time::getMillisecondCounter() - recordClickTime) / 1000.0;
    keepScreenshot ("app-end-to-end-stopped.png");

    // Made only now: a window mapped earlier may take the keyboard from the search bar.
    const auto screen = app.display.getScreenBounds();
    XdndDropTarget dropTarget (app.display, { screen.getRight() - 210, 60, 200, 200 });
    ASSERT_TRUE (dropTarget.isReady());

    // A drag again writes no second file: the take is the same.
    for (int attempt = 0; attempt < 3 && dropTarget.getDrops().empty(); ++attempt)
    {
        dropTarget.dragFrom (app.at (AppUnderTest::waveformMiddle));
        dropTarget.waitForDrops (1, 20000);
    }

    ASSERT_FALSE (dropTarget.getDrops().empty())
        << "the drag writes the take: " << keepScreenshot ("app-end-to-end-drag.png") << "\n"
        << app.getLog();

    const auto sample = app.getSampleFolder().getChildFile ("New Sample 1.wav");
    const auto drop = dropTarget.getDrops()[0];
    ASSERT_EQ (drop.size(), 1);
    EXPECT_EQ (juce::URL (drop[0]).getLocalFile(), sample);

    EXPECT_TRUE (app.close());

    const auto wav = WavTestFile::read (sample);
    ASSERT_TRUE (wav.valid) << sample.getFullPathName();
    ASSERT_EQ (wav.numChannels, 2);
    ASSERT_GT (wav.sampleRate, 0);

    // The take lasts from the record click to the stop, however late the icons showed them;
    // a loaded machine may drop a few moments of it, so the tone's level is the take's median.
    const auto frames = (int) wav.samples.size() / 2;
    const auto levels = ToneAnalysis::amplitudesByTenths (wav.samples, 2, 0, 440.0, wav.sampleRate);
    EXPECT_GE (frames, wav.sampleRate * 3 / 2) << "about two seconds were recorded";
    EXPECT_LE (frames, (int) (wav.sampleRate * (secondsRecording + 1.0))) << "the take ends at the stop";
    EXPECT_NEAR (ToneAnalysis::median (levels), 0.5, 0.05) << "the take's level by tenths of a second: " << describe (levels) << "\n"
                                                           << streamsAtStop;

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (ToneAnalysis::peak (wav.samples, 2, channel), 0.45f) << "channel " << channel;

    SampleManager catalogue;
    const auto samples = catalogue.getAllCataloguedSamples();
    ASSERT_EQ (samples.size(), 1);
    EXPECT_EQ (samples[0].file, sample);
}
