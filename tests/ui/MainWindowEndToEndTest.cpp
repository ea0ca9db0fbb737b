// The main road through the real program: a user accepts the disclaimer, types a page's address,
// the window makes the page's process the capture target, the user records, stops and drags the
// take out of the waveform into the sample folder and the catalogue.

#include "AppUnderTest.h"
#include "../engine/WavTestFile.h"

#include <SampleManager.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Screenshots go to QV_ARTEFACT_DIR when it is set, otherwise to the system temporary folder.
    juce::File artefactFolder()
    {
        const auto* folder = std::getenv ("QV_ARTEFACT_DIR");
        return folder != nullptr ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    // Counts the pixels of area in image that satisfy matches, scanning row by row.
    int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    // Strong red with little green or blue, loose enough to tolerate anti-aliased edges of the
    // record icon.
    bool isRed (juce::Colour c)     { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
}

TEST (MainWindowEndToEnd, ATypedPageIsRecordedAndDraggedOutAsASample)
{
    AppUnderTest app (std::getenv ("QV_APP_PATH"), std::getenv ("QV_DAEMON_PATH"));
    ASSERT_TRUE (app.display.isRunning());
    ASSERT_TRUE (app.server.isRunning());
    ASSERT_TRUE (app.app->isStarted());
    ASSERT_TRUE (app.input.isConnected());
    ASSERT_TRUE (app.waitForWindow());

    // Saves the current window and returns its path, so a failure message names the screenshot to
    // look at.
    const auto keepScreenshot = [&] (const juce::String& name)
    {
        const auto file = artefactFolder().getChildFile (name);
        XvfbDisplay::savePng (app.captureWindow(), file);
        return file.getFullPathName();
    };

    ASSERT_TRUE (app.acceptDisclaimer()) << keepScreenshot ("main-window-disclaimer.png") << "\n" << app.getLog();

    app.openAddress (app.http.getUrl ("/tone.html"));

    // Waits up to 60 seconds for the typed page's process to become the capture target.
    ASSERT_TRUE (AppUnderTest::waitUntil ([&] { return app.isCapturing(); }, 60000))
        << "the page's tone is captured: " << keepScreenshot ("main-window-capture.png") << "\n" << app.getLog();

    // A fresh capture sink may take a moment to deliver its first data.
    juce::Thread::sleep (3000);

    app.input.click (app.at (AppUnderTest::recordButton));
    juce::Thread::sleep (1500);

    const auto shot = app.captureWindow();
    XvfbDisplay::savePng (shot, artefactFolder().getChildFile ("main-window-recording.png"));
    // Offsets coordinates in the window's content into the captured image, which also holds the
    // window frame.
    const auto content = app.contentOriginInCapture();
    EXPECT_GT (countPixels (shot, AppUnderTest::recordButtonArea + content, isRed), 100) << "the record icon is red while recording";
    EXPECT_EQ (shot.getPixelAt (content.x + AppUnderTest::transportPanelEdge.x, content.y + AppUnderTest::transportPanelEdge.y),
               juce::Colour (AppUnderTest::transportPanelColour));

    // With the 1.5 seconds above, the take runs about three seconds before stop.
    juce::Thread::sleep (1500);
    app.input.click (app.at (AppUnderTest::stopButton));
    juce::Thread::sleep (1000);

    const auto sample = app.getSampleFolder().getChildFile ("New Sample 1.wav");
    // Drags 400 pixels up from the waveform's middle, out of the waveform, which is what writes
    // the take as a new sample.
    app.input.drag (app.at (AppUnderTest::waveformMiddle), app.at (AppUnderTest::waveformMiddle) + juce::Point<int> (0, -400));
    ASSERT_TRUE (AppUnderTest::waitUntil ([&] { return sample.existsAsFile(); }, 20000))
        << "the drag writes the take: " << keepScreenshot ("main-window-drag.png") << "\n" << app.getLog();

    EXPECT_TRUE (app.close());

    const auto wav = WavTestFile::read (sample);
    ASSERT_TRUE (wav.valid);
    ASSERT_EQ (wav.numChannels, 2);
    const auto rate = wav.sampleRate;
    // The bound is two seconds of two-channel samples, below the roughly three seconds between the
    // clicks, so small timing delays do not fail the test.
    ASSERT_GE (wav.samples.size(), (size_t) rate * 2 * 2) << "about three seconds were recorded";

    SampleManager catalogue;
    const auto samples = catalogue.getAllCataloguedSamples();
    // Exactly one sample is catalogued, and it is the dragged file.
    ASSERT_EQ (samples.size(), 1);
    EXPECT_EQ (samples[0].file, sample);
}
