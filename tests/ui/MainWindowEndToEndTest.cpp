// The main road through the real program: a user accepts the disclaimer, types a page's address,
// the page plays a tone, the user records it, stops and drags the take out of the waveform.
// Real parts throughout: the application's test build (given its own daemon, link port, buffer
// and sound server), its daemon, a private sound server, a local web server, a private X
// server, and XTest input at the places where the window lays its controls out.

#include "../browser/BrowserTestSupport.h"
#include "../browser/FakeInput.h"
#include "../engine/WavTestFile.h"

#include <RawLinkPeer.h>
#include <SampleManager.h>
#include <SpawnedProcess.h>
#include <TempHome.h>
#include <ToneAnalysis.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    constexpr int windowWidth = 1485, windowHeight = 885;   // the first start on a 1920 x 1080 display

    // Places in the window's content, from its layout at 1485 x 885.
    const juce::Point<int> acceptButton { 742, 806 }, searchField { 700, 27 }, recordButton { 98, 790 },
                           stopButton { 152, 790 }, waveformMiddle { 794, 790 };
    const juce::Rectangle<int> recordButtonArea { 77, 769, 42, 42 };
    const juce::Point<int> transportPanelEdge { 73, 790 };

    juce::File artefactFolder()
    {
        const auto* folder = std::getenv ("QV_ARTEFACT_DIR");
        return folder != nullptr ? juce::File (folder) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> matches)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    bool isRed (juce::Colour c)     { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }

    juce::Colour pixelAt (const XvfbDisplay& display, juce::Point<int> p)
    {
        return display.capture ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
    }

    void typeAddress (FakeInput& input, const juce::String& address)
    {
        for (auto c : address)
        {
            if (c == ':')
                input.pressKey ("colon", { "Shift_L" });
            else if (c == '/')
                input.pressKey ("slash");
            else if (c == '.')
                input.pressKey ("period");
            else
                input.pressKey (juce::String::charToString (c));
        }
    }

    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return condition();

            juce::Thread::sleep (50);
        }

        return true;
    }
}

TEST (MainWindowEndToEnd, ATypedPageIsRecordedAndDraggedOutAsASample)
{
    XvfbDisplay display (1920, 1080);
    ASSERT_TRUE (display.isRunning());
    TempHome home;
    PulseServer server;
    ASSERT_TRUE (server.isRunning());

    LocalHttpServer http;
    http.serve ("/tone.wav", BrowserTestSupport::makeToneWav (440.0, 30.0), "audio/wav");
    http.serve ("/tone.html", juce::String ("<html><body><audio autoplay loop src=\"/tone.wav\"></audio></body></html>"), "text/html");

    auto environment = server.getClientEnvironment();
    environment.set ("HOME", home.getFolder().getFullPathName());
    environment.set ("DISPLAY", display.getName());

    const auto port = RawLinkPeer::findFreePort();
    const auto bufferName = "qvAppEndToEnd" + juce::String (port);
    SpawnedProcess app ({ std::getenv ("QV_APP_PATH"), "--daemon", std::getenv ("QV_DAEMON_PATH"), "--port", juce::String (port),
                          "--buffer", bufferName, "--sound-server", server.getAddress() },
                        environment, home.getFolder().getChildFile ("app.log"));
    ASSERT_TRUE (app.isStarted());

    const auto window = display.waitForWindow ("Quorvantel", 60000);
    ASSERT_TRUE (window.has_value());

    // The content sits at the bottom of the window, inside its border, under its title bar.
    const auto border = (window->bounds.getWidth() - windowWidth) / 2;
    const juce::Point<int> origin (window->bounds.getX() + border, window->bounds.getBottom() - border - windowHeight);
    const auto at = [origin] (juce::Point<int> p) { return origin + p; };

    const auto appLog = [&] { return home.getFolder().getChildFile ("app.log").loadFileAsString(); };

    const auto keepScreenshot = [&] (const juce::String& name)
    {
        const auto file = artefactFolder().getChildFile (name);
        XvfbDisplay::savePng (display.capture (window->bounds), file);
        return file.getFullPathName();
    };

    FakeInput input (display.getName());
    ASSERT_TRUE (input.isConnected());

    // The disclaimer covers the window at first start; its "Accept" is the way in.
    ASSERT_TRUE (waitUntil ([&] { return pixelAt (display, at (acceptButton - juce::Point<int> (200, 0))).getBrightness() > 0.3f; }, 30000))
        << "the disclaimer shows its button";
    input.click (at (acceptButton));

    // The panel behind the transport row shows once the overlay has gone.
    ASSERT_TRUE (waitUntil ([&] { return pixelAt (display, at (transportPanelEdge)) == juce::Colour (0xff1e1e1e); }, 20000))
        << "the disclaimer closes: " << keepScreenshot ("main-window-disclaimer.png") << "\n" << appLog();

    input.click (at (searchField));
    juce::Thread::sleep (500);
    input.pressKey ("a", { "Control_L" });
    typeAddress (input, http.getUrl ("/tone.html"));
    input.pressKey ("Return");

    // The window names the page's web process as the target: the daemon moves its stream off
    // the main sink onto a private one.
    ASSERT_TRUE (waitUntil ([&]
    {
        for (const auto& stream : server.getSinkInputs())
            if (stream.sinkName != "main" && stream.processId != 0)
                return true;

        return false;
    }, 60000)) << "the page's tone is captured: " << keepScreenshot ("main-window-capture.png") << "\n" << appLog();

    // A fresh capture sink may take a moment to deliver its first data.
    juce::Thread::sleep (3000);

    input.click (at (recordButton));
    juce::Thread::sleep (1500);

    const auto shot = display.capture (window->bounds);
    XvfbDisplay::savePng (shot, artefactFolder().getChildFile ("main-window-recording.png"));
    const auto contentOrigin = origin - window->bounds.getPosition();
    EXPECT_GT (countPixels (shot, recordButtonArea + contentOrigin, isRed), 100) << "the record icon is red while recording";
    EXPECT_EQ (shot.getPixelAt (contentOrigin.x + transportPanelEdge.x, contentOrigin.y + transportPanelEdge.y), juce::Colour (0xff1e1e1e));

    juce::Thread::sleep (1500);
    input.click (at (stopButton));
    juce::Thread::sleep (1000);

    const auto sample = home.getFolder().getChildFile ("Documents/KVAudio/Samples/New Sample 1.wav");
    input.drag (at (waveformMiddle), at (waveformMiddle) + juce::Point<int> (0, -400));
    ASSERT_TRUE (waitUntil ([&] { return sample.existsAsFile(); }, 20000)) << "the drag writes the take";

    display.requestClose (*window);
    EXPECT_TRUE (app.waitForExit (30000).has_value());

    const auto wav = WavTestFile::read (sample);
    ASSERT_TRUE (wav.valid);
    ASSERT_EQ (wav.numChannels, 2);
    const auto rate = wav.sampleRate;
    ASSERT_GE (wav.samples.size(), (size_t) rate * 2 * 2) << "about three seconds were recorded";

    // The tone's last second, at the level the page plays it.
    const std::vector<float> lastSecond (wav.samples.end() - rate * 2, wav.samples.end());
    EXPECT_NEAR (ToneAnalysis::amplitudeAt (lastSecond, 2, 0, 440.0, rate), 0.5, 0.1);

    SampleManager catalogue;
    const auto samples = catalogue.getAllCataloguedSamples();
    ASSERT_EQ (samples.size(), 1);
    EXPECT_EQ (samples[0].file, sample);
}
