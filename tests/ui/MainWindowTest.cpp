#include <CustomStandaloneFilterApp.h>
#include <RawLinkPeer.h>
#include <SharedCaptureLayout.h>
#include <SpawnedProcess.h>
#include <XvfbDisplay.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace
{
    const juce::Colour bar (CustomTitleBarLNF::barColour);
    constexpr int titleBarHeight = 26;   // JUCE's document-window default
    constexpr int resizeBorderGrowth = 6;
    constexpr int titleWidth = 250;      // left of the title-bar buttons of the narrowest window

    /** The program as a user starts it, on its own display and HOME, with no sound server. Its
        daemon, link port and buffer are the test's own: by default a daemon that is not there,
        so the program neither listens nor starts one, whatever is installed on the machine. */
    struct MainWindow : public ::testing::Test
    {
        std::unique_ptr<SpawnedProcess> start (const juce::File& daemon = {}, int port = RawLinkPeer::findFreePort())
        {
            const juce::String path (std::getenv ("QV_APP_PATH"));
            const auto soundServer = "unix:" + home.getFile().getChildFile ("no-server").getFullPathName();
            juce::StringPairArray environment;
            environment.set ("HOME", home.getFile().getFullPathName());
            environment.set ("DISPLAY", display.getName());
            environment.set ("PULSE_SERVER", soundServer);

            const auto daemonPath = daemon != juce::File() ? daemon : home.getFile().getChildFile ("no-daemon");
            const auto buffer = "qvMainWindow" + juce::String (port);
            buffers.add (buffer);
            return std::make_unique<SpawnedProcess> (juce::StringArray { path, "--daemon", daemonPath.getFullPathName(),
                                                                         "--port", juce::String (port),
                                                                         "--buffer", buffer,
                                                                         "--sound-server", soundServer },
                                                     environment, logFile());
        }

        juce::File logFile() const { return home.getFile().getChildFile ("app.log"); }
        juce::String log() const { return logFile().loadFileAsString(); }

        juce::File settingsFile() const
        {
            return home.getFile().getChildFile (".Quorvantel").getChildFile ("Quorvantel.settings");
        }

        std::unique_ptr<juce::PropertiesFile> readSettings() const
        {
            return std::make_unique<juce::PropertiesFile> (settingsFile(), CustomStandaloneFilterApp::getSettingsOptions());
        }

        /** Waits until the window shows its title bar. */
        std::optional<XvfbDisplay::Window> waitForWindow()
        {
            auto window = display.waitForWindow ("Quorvantel", 30000);

            if (! window.has_value())
                return window;

            for (int attempt = 0; attempt < 200; ++attempt)
            {
                const auto shot = display.capture (window->bounds);

                // The bar lies just inside the window's border, whose width depends on resizability.
                for (int y = 0; shot.isValid() && y < 10; ++y)
                    if (shot.getPixelAt (shot.getWidth() / 2, y) == bar)
                        return window;

                juce::Thread::sleep (50);
            }

            return std::nullopt;
        }

        /** Closes the window as a window manager's close button does and waits for the exit. */
        std::optional<int> close (SpawnedProcess& app, const XvfbDisplay::Window& window)
        {
            display.requestClose (window);
            return app.waitForExit (60000);
        }

        juce::TemporaryFile home { "" };
        XvfbDisplay display { 1600, 1000 };

        void SetUp() override
        {
            ASSERT_TRUE (display.isRunning());
            ASSERT_TRUE (home.getFile().createDirectory());
            ASSERT_TRUE (juce::File (std::getenv ("QV_APP_PATH")).existsAsFile());
        }

        // The capture buffers outlive the program that made them, as they are meant to.
        void TearDown() override
        {
            home.getFile().deleteRecursively();

            for (const auto& buffer : buffers)
                shm_unlink (SharedCaptureLayout::posixName (buffer).toRawUTF8());
        }

        juce::StringArray buffers;
    };

    juce::Image expectedTitle (int width)
    {
        CustomTitleBarLNF lnf;
        juce::Image image (juce::Image::RGB, width, titleBarHeight, true);
        juce::Graphics g (image);
        g.fillAll (bar);
        g.setColour (juce::Colours::white);
        g.setFont (lnf.titleFont);
        g.drawText ("QUORVANTEL | KVAUDIO", 10, 0, 400, titleBarHeight, juce::Justification::centredLeft, true);
        return image;
    }

    int differingPixelsAt (const juce::Image& screen, const juce::Image& expected, juce::Point<int> offset)
    {
        int count = 0;

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const auto p = screen.getPixelAt (x + offset.x, y + offset.y), q = expected.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 6)
                    ++count;
            }

        return count;
    }

    /** Pixels of the expected title that the screen shows otherwise, at the best of a few
        offsets (the window's border moves the bar by a few pixels). */
    int differingPixels (const juce::Image& screen, const juce::Image& expected)
    {
        int best = std::numeric_limits<int>::max();

        for (int dy = 0; dy <= 6; ++dy)
            for (int dx = 0; dx <= 6; ++dx)
                best = std::min (best, differingPixelsAt (screen, expected, { dx, dy }));

        return best;
    }
}

TEST_F (MainWindow, StartsWithItsTitleBarAndRestoresItsPositionAtTheNextStart)
{
    // First start: no settings file yet.
    auto app = start();
    ASSERT_TRUE (app->isStarted());
    auto window = waitForWindow();
    ASSERT_TRUE (window.has_value()) << log();

    // Centred on the screen. JUCE places the window first and then makes it resizable when the
    // editor is, which adds its resize border at the right and bottom: up to 6 pixels.
    const auto bounds = window->bounds;
    EXPECT_NEAR (bounds.getCentreX(), 800, resizeBorderGrowth / 2);
    EXPECT_NEAR (bounds.getCentreY(), 500, resizeBorderGrowth / 2);

    // The title bar: dark, with the title drawn white in the title face, and no Options button.
    const auto shot = display.capture (bounds);
    EXPECT_EQ (differingPixels (shot, expectedTitle (titleWidth)), 0);

    int whitePixels = 0;
    for (int y = 0; y < titleBarHeight; ++y)
        for (int x = 0; x < 200; ++x)
            whitePixels += shot.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;

    EXPECT_GT (whitePixels, 50);
    EXPECT_EQ (shot.getPixelAt (bounds.getWidth() / 2 + 60, 13), bar);

    if (const auto* folder = std::getenv ("QV_ARTEFACT_DIR"))
    {
        EXPECT_TRUE (XvfbDisplay::savePng (display.capture(), juce::File (folder).getChildFile ("main-window.png")));
    }

    // The settings file is written soon after the start (JUCE saves 3 s after a change), with
    // input unmuted.
    for (int attempt = 0; attempt < 100 && ! settingsFile().existsAsFile(); ++attempt)
        juce::Thread::sleep (100);

    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (readSettings()->getBoolValue ("shouldMuteInput", true));

    // The user moves the window, then closes it.
    ASSERT_TRUE (display.moveWindow (*window, { 123, 77 }));

    for (int attempt = 0; attempt < 100 && display.getWindowBounds (*window)->getPosition() != juce::Point<int> (123, 77); ++attempt)
        juce::Thread::sleep (20);

    juce::Thread::sleep (300);   // let the program hear of the move
    EXPECT_EQ (close (*app, *window), std::optional<int> (0));

    {
        auto settings = readSettings();
        EXPECT_EQ (settings->getIntValue ("windowX", -100), 123);
        EXPECT_EQ (settings->getIntValue ("windowY", -100), 77);
        EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));

        // Someone turned input muting on and saved input channels in the meantime.
        auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        setup->setAttribute ("deviceType", "ALSA");
        setup->setAttribute ("audioOutputDeviceName", "default");
        setup->setAttribute ("audioInputDeviceName", "default");
        setup->setAttribute ("audioDeviceInChans", "11");
        settings->setValue ("audioSetup", setup.get());
        settings->setValue ("shouldMuteInput", true);
        ASSERT_TRUE (settings->save());
    }

    // Second start: at the saved place, input unmuted and without input channels.
    app = start();
    window = waitForWindow();
    ASSERT_TRUE (window.has_value()) << log();
    EXPECT_EQ (window->bounds.getPosition(), juce::Point<int> (123, 77));
    EXPECT_EQ (window->bounds.getWidth(), bounds.getWidth());

    // Reset at the start (written out by JUCE's save timer), not only at the end.
    for (int attempt = 0; attempt < 100 && readSettings()->getBoolValue ("shouldMuteInput", true); ++attempt)
        juce::Thread::sleep (100);

    EXPECT_FALSE (readSettings()->getBoolValue ("shouldMuteInput", true));

    EXPECT_EQ (close (*app, *window), std::optional<int> (0));

    const auto settings = readSettings();
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));
    EXPECT_EQ (settings->getIntValue ("windowX", -100), 123);

    if (const auto saved = settings->getXmlValue ("audioSetup"))
    {
        EXPECT_FALSE (saved->hasAttribute ("audioDeviceInChans"));
    }
}

TEST_F (MainWindow, ASavedPositionOffTheScreenIsMovedBackOntoIt)
{
    {
        settingsFile().getParentDirectory().createDirectory();
        auto settings = readSettings();
        settings->setValue ("windowX", 1500);
        settings->setValue ("windowY", -300);
        ASSERT_TRUE (settings->save());
    }

    auto app = start();
    auto window = waitForWindow();
    ASSERT_TRUE (window.has_value());

    // Same size, inside the screen's right and top edges (plus the resize border added after).
    EXPECT_GE (window->bounds.getRight(), 1600);
    EXPECT_LE (window->bounds.getRight(), 1600 + resizeBorderGrowth);
    EXPECT_EQ (window->bounds.getY(), 0);
    EXPECT_EQ (close (*app, *window), std::optional<int> (0));
}

TEST_F (MainWindow, ClosedAsTheDaemonsLinkComesUpItEndsCleanly)
{
    // A stand-in daemon that ends at once: the program listens, and the test connects as the
    // daemon would.
    const auto port = RawLinkPeer::findFreePort();
    auto app = start (juce::File ("/bin/true"), port);
    auto window = waitForWindow();
    ASSERT_TRUE (window.has_value()) << log();

    const auto daemon = RawLinkPeer::connectTo (port, 10000);
    ASSERT_NE (daemon, nullptr);
    ASSERT_TRUE (daemon->sendMessage ("daemon", 2));

    // The program's first heartbeat comes as it takes the link, just before its window starts
    // the second it waits for the link to settle. The close comes inside that second.
    ASSERT_TRUE (daemon->waitForMessage (2, 10000).has_value());
    EXPECT_EQ (close (*app, *window), std::optional<int> (0)) << log();
}
