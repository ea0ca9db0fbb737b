#pragma once

// The application's test build run as a user runs it: its own X display, HOME, sound server,
// daemon (the daemon's test build, on a free port with a buffer of its own) and a local web
// server, driven by XTest input at the places where the main window lays its controls out.
// Used by the end-to-end test and the idle benchmark.

#include "../browser/BrowserTestSupport.h"
#include "../browser/FakeInput.h"

#include <RawLinkPeer.h>
#include <SpawnedProcess.h>
#include <TempHome.h>

#include <functional>

class AppUnderTest
{
public:
    // The window's content at its first start on a 1920 x 1080 display, and places in it.
    static constexpr int contentWidth = 1485, contentHeight = 885;
    static inline const juce::Point<int> acceptButton { 742, 806 }, searchField { 700, 27 }, transportPanelEdge { 73, 790 },
        recordButton { 98, 790 }, stopButton { 152, 790 }, waveformMiddle { 794, 790 };
    static inline const juce::Rectangle<int> recordButtonArea { 77, 769, 42, 42 };
    static constexpr juce::uint32 transportPanelColour = 0xff1e1e1e;

    AppUnderTest (const juce::String& appPath, const juce::String& daemonPath)
    {
        http.serve ("/tone.wav", BrowserTestSupport::makeToneWav (440.0, 30.0), "audio/wav");
        http.serve ("/tone.html", juce::String ("<html><body><audio autoplay loop src=\"/tone.wav\"></audio></body></html>"), "text/html");
        http.serve ("/still.html", juce::String ("<html><body><p>Nothing moves here.</p></body></html>"), "text/html");

        auto environment = server.getClientEnvironment();
        environment.set ("HOME", home.getFolder().getFullPathName());
        environment.set ("DISPLAY", display.getName());

        // A desktop's monitor, not a bare server: the window paces its repaints as it would there.
        display.showAsMonitor();

        // GTK would start an accessibility bus for the window first: more work at start-up.
        environment.set ("NO_AT_BRIDGE", "1");

        const auto port = RawLinkPeer::findFreePort();
        app = std::make_unique<SpawnedProcess> (juce::StringArray { appPath, "--daemon", daemonPath, "--port", juce::String (port),
                                                                    "--buffer", "qvAppUnderTest" + juce::String (port),
                                                                    "--sound-server", server.getAddress() },
                                                environment, getLogFile());
    }

    /** Waits for the window and finds its content on the screen. */
    bool waitForWindow (int timeoutMs = 60000)
    {
        window = display.waitForWindow ("Quorvantel", timeoutMs);

        if (! window.has_value())
            return false;

        // The content sits at the bottom of the window, inside its border, under its title bar.
        const auto border = (window->bounds.getWidth() - contentWidth) / 2;
        origin = { window->bounds.getX() + border, window->bounds.getBottom() - border - contentHeight };
        return true;
    }

    juce::Point<int> at (juce::Point<int> contentPosition) const { return origin + contentPosition; }

    juce::Colour pixelAt (juce::Point<int> contentPosition) const
    {
        const auto p = at (contentPosition);
        return display.capture ({ p.x, p.y, 1, 1 }).getPixelAt (0, 0);
    }

    /** The window as the server shows it, and where its content starts in that picture. */
    juce::Image captureWindow() const { return display.capture (window->bounds); }
    juce::Point<int> contentOriginInCapture() const { return origin - window->bounds.getPosition(); }

    /** Accepts the first-start disclaimer once its button shows; true once the window is free.
        A loaded machine may drop a click made while the window is still settling, so the click
        is repeated (never within the double-click time) until the disclaimer has gone. */
    bool acceptDisclaimer()
    {
        if (! waitUntil ([this] { return pixelAt (acceptButton - juce::Point<int> (200, 0)).getBrightness() > 0.3f; }, 60000))
            return false;

        const auto windowIsFree = [this] { return pixelAt (transportPanelEdge) == juce::Colour (transportPanelColour); };

        for (int attempt = 0; attempt < 10; ++attempt)
        {
            input.click (at (acceptButton));

            if (waitUntil (windowIsFree, 6000))
                return true;
        }

        return false;
    }

    /** Types an address into the search bar and submits it, as a user would. */
    void openAddress (const juce::String& address)
    {
        input.click (at (searchField));
        juce::Thread::sleep (500);
        input.pressKey ("a", { "Control_L" });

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

        input.pressKey ("Return");
    }

    /** True once a stream of the process plays (not paused) on a sink other than the user's
        "main": the daemon has moved it onto its own. */
    bool isCapturedAndPlaying (int processId) const
    {
        for (const auto& stream : server.getSinkInputs())
            if (processId > 0 && stream.processId == processId && stream.sinkName != "main" && ! stream.corked)
                return true;

        return false;
    }

    /** The first running child of the application whose command name starts with the text. */
    pid_t findChild (const juce::String& namePrefix) const
    {
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), true);

            if (fields.size() > 2 && fields[2].getIntValue() == app->getPid() && name.startsWith (namePrefix))
                return (pid_t) entry.getFileName().getIntValue();
        }

        return 0;
    }

    /** Closes the window as a window manager would and waits for the program to end. */
    bool close()
    {
        if (window.has_value())
            display.requestClose (*window);

        return app->waitForExit (30000).has_value();
    }

    juce::File getLogFile() const { return home.getFolder().getChildFile ("app.log"); }
    juce::String getLog() const { return getLogFile().loadFileAsString(); }
    juce::File getSampleFolder() const { return home.getFolder().getChildFile ("Documents/KVAudio/Samples"); }

    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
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

    XvfbDisplay display { 1920, 1080 };
    TempHome home;
    PulseServer server;
    LocalHttpServer http;
    FakeInput input { display.getName() };
    std::unique_ptr<SpawnedProcess> app;
    std::optional<XvfbDisplay::Window> window;
    juce::Point<int> origin;
};
