// The web view and the browser component on a real display (a private Xvfb), loading pages
// from a real HTTP server on 127.0.0.1.

#include "BookmarksPopupPage.h"
#include "BrowserTestSupport.h"
#include "FakeInput.h"
#include "FavoritesBar.h"
#include "KVWebViewer.h"
#include "NativeViewHost.h"
#include "SettingsFirstRunDone.h"

#include <LocalHttpServer.h>
#include <MessagePump.h>
#include <TempHome.h>

#include <gtest/gtest.h>

using namespace BrowserTestSupport;

namespace
{
    // Records each address that sourceChanged reports, converted from the wide string, in arrival
    // order. loadAndWait reads its size and its last entry.
    struct RecordingListener : choc::ui::WebView::WebViewListener
    {
        void sourceChanged (std::wstring url) override { urls.push_back (juce::String (url.c_str())); }

        std::vector<juce::String> urls;
    };

    // Filled by an evaluateJavascript callback. answered stays false if no answer came before the
    // wait ended, and result then stays void.
    struct ScriptAnswer
    {
        bool answered = false;
        std::string error;
        juce::var result;
    };

    // Binds a listener to a port the OS picks and returns that port. The socket closes on return,
    // so connections to the port are refused unless something else takes it meanwhile.
    int findClosedPort()
    {
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        return socket.getBoundPort();
    }
}

// Each test gets a fresh window holding a 300 x 200 viewer at (50, 50), and a local server with
// small pages, each built for one check. The shared listener is attached in SetUp. TearDown
// detaches it only if the test has not already deleted the viewer.
class WebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test here needs the private display; without it, SetUp stops before building any
        // window.
        ASSERT_TRUE (display.isRunning());
        ASSERT_TRUE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr);

        // The first page names two icons. getCurrentPageFavicon is expected to report the shortcut
        // icon, /first.ico.
        http.serve ("/first.html", juce::String ("<html><head><title>First</title>"
                                                 "<link rel=\"shortcut icon\" href=\"/first.ico\">"
                                                 "<link rel=\"icon\" href=\"/second.png\"></head>"
                                                 "<body>first</body></html>"),
                    "text/html");
        http.serve ("/second.html", juce::String ("<html><head><title>Second</title></head><body>second</body></html>"), "text/html");
        // One video has the class html5-main-video and the other has none; stopAllPlayingVideos
        // must pause both.
        http.serve ("/video.html", juce::String ("<html><body><video class=\"html5-main-video\" autoplay></video>"
                                                 "<video autoplay></video></body></html>"),
                    "text/html");
        // Solid red with no margin, so the pixel at the viewer's centre is red once the page has
        // painted.
        http.serve ("/red.html", juce::String ("<html><body style=\"margin:0;background:#ff0000\"></body></html>"), "text/html");
        http.serve ("/input.html", juce::String ("<html><body style=\"margin:0\">"
                                                 "<input id=\"field\" style=\"position:absolute;left:0;top:0;width:100%;height:100%\">"
                                                 "</body></html>"),
                    "text/html");
        // Text starts 20 pixels in, on white, with a black caret and no focus ring.
        http.serve ("/caret.html", juce::String ("<html><body style=\"margin:0\">"
                                                 "<input id=\"field\" style=\"position:absolute;left:0;top:0;width:100%;height:100%;"
                                                 "border:0;outline:none;padding:0 0 0 20px;background:#fff;caret-color:#000;font-size:40px\">"
                                                 "</body></html>"),
                    "text/html");
        // Replaces document.querySelector with a function that throws a two-line message, so any
        // injected script that uses it fails.
        http.serve ("/hostile.html", juce::String ("<html><body><script>document.querySelector = function() {"
                                                   " throw new Error('line one\\nline two'); };</script></body></html>"),
                    "text/html");

        window = std::make_unique<HostWindow>();
        viewer = std::make_unique<KVWebViewer>();
        window->addAndMakeVisible (*viewer);
        viewer->setBounds (50, 50, 300, 200);
        viewer->addListener (&listener);
    }

    void TearDown() override
    {
        // The viewer is null here when a test deleted it. It is destroyed before the window that
        // holds it.
        if (viewer != nullptr)
            viewer->removeListener (&listener);

        viewer.reset();
        window.reset();
    }

    juce::String url (const char* path) const { return http.getUrl (path); }

    /** Clicks the page's full-size field until it has the focus. The plug is mapped a moment
        after the page loads, so the first click may miss it; clicks come at least a second
        apart, never within the double-click time, which would select the text typed next. */
    bool clickUntilTheFieldIsFocused (FakeInput& input)
    {
        // Each round clicks once and then checks for a second. The result is true as soon as one
        // check sees the field focused, and false after 20 seconds of misses.
        return pumpMessagesUntil ([&]
        {
            input.click (viewer->getScreenBounds().getCentre());
            return pumpMessagesUntil ([&] { return evaluate ("document.activeElement.id").result == juce::var ("field"); }, 1000);
        }, 20000);
    }

    /** True when the screen shows the caret of the caret page's field: a dark vertical line
        where the text starts, on an otherwise white field. */
    bool caretIsDrawn() const
    {
        // Only the viewer's area is captured, so the coordinates below are relative to the viewer.
        const auto shot = display.capture (viewer->getScreenBounds());

        if (! shot.isValid())
            return false;

        int darkRows = 0;

        // Scans the 20 rows around the vertical middle, and in each row x from 15 to 29, which
        // covers the text start at 20. A row counts once, at its first dark pixel.
        for (int y = shot.getHeight() / 2 - 10; y < shot.getHeight() / 2 + 10; ++y)
            for (int x = 15; x < 30; ++x)
                if (shot.getPixelAt (x, y).getBrightness() < 0.5f)
                {
                    ++darkRows;
                    break;
                }

        // At least 10 of the 20 rows must hold a dark pixel.
        return darkRows >= 10;
    }

    /** The colour the screen shows at one point. Only that pixel is read: reading the whole
        screen takes long enough on a loaded machine to starve the message loop, and with it
        the page, which paints only while the loop runs. */
    juce::Colour screenPixel (juce::Point<int> p) const
    {
        const auto shot = display.capture ({ p.x, p.y, 1, 1 });
        // A failed capture gives a default Colour, which matches none of the colours the tests
        // wait for.
        return shot.isValid() ? shot.getPixelAt (0, 0) : juce::Colour();
    }

    static void keepArtefact (const juce::Image& shot, const juce::String& name)
    {
        // Screenshots are saved only when QV_ARTEFACT_DIR is set; otherwise nothing is written.
        if (const auto* folder = std::getenv ("QV_ARTEFACT_DIR"))
            XvfbDisplay::savePng (shot, juce::File (folder).getChildFile (name));
    }

    bool loadAndWait (const juce::String& address)
    {
        // Counting from the current size means earlier notifications can't end the wait. The
        // newest one must then be exactly this address, so about:blank after a failed load makes
        // the result false.
        const auto before = listener.urls.size();
        viewer->navigate (address.toStdString());
        return pumpMessagesUntil ([&] { return listener.urls.size() > before; }, 20000)
            && listener.urls.back() == address;
    }

    ScriptAnswer evaluate (const std::string& script)
    {
        // The answer is shared with the callback, so an answer that comes after the wait gives up
        // writes into an object that is still alive and not into this stack frame.
        auto answer = std::make_shared<ScriptAnswer>();
        viewer->evaluateJavascript (script, [answer] (const std::string& error, const juce::var& result)
        {
            answer->answered = true;
            answer->error = error;
            answer->result = result;
        });
        // If no answer comes within 10 seconds, the copy returned has answered false and a void
        // result.
        pumpMessagesUntil ([&] { return answer->answered; }, 10000);
        return *answer;
    }

    // Adapts the page script calls that report a string: call is given a setter, and the result is
    // empty if nothing arrives within 10 seconds.
    std::optional<std::string> runTextScript (std::function<void (std::function<void (std::string)>)> call)
    {
        auto text = std::make_shared<std::optional<std::string>>();
        call ([text] (std::string t) { *text = std::move (t); });
        pumpMessagesUntil ([&] { return text->has_value(); }, 10000);
        return *text;
    }

    XvfbDisplay& display = testDisplay();
    LocalHttpServer http;
    RecordingListener listener;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<KVWebViewer> viewer;
};

TEST_F (WebViewTest, NavigatesThroughTheHistoryAndTellsListenersOncePerLoad)
{
    viewer->addListener (&listener);   // a second add changes nothing

    // Each load must give exactly one notification, so two loads give exactly two entries, even
    // though the listener was added twice.
    ASSERT_TRUE (loadAndWait (url ("/first.html")));
    ASSERT_TRUE (loadAndWait (url ("/second.html")));
    EXPECT_EQ (listener.urls, (std::vector<juce::String> { url ("/first.html"), url ("/second.html") }));

    // Moves through the history are reported like loads: back adds a third entry and forward a
    // fourth.
    viewer->goBack();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.urls.size() == 3; }, 10000));
    EXPECT_EQ (listener.urls.back(), url ("/first.html"));

    viewer->goForward();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.urls.size() == 4; }, 10000));
    EXPECT_EQ (listener.urls.back(), url ("/second.html"));

    // At the end of the history nothing happens.
    viewer->goForward();
    // Half a second to show that no further notification comes.
    pumpMessagesFor (500);
    EXPECT_EQ (listener.urls.size(), 4u);
}

TEST_F (WebViewTest, FailedLoadShowsTheErrorPageAndListenersHearOnlyAboutBlank)
{
    ASSERT_TRUE (loadAndWait (url ("/first.html")));

    const auto unreachable = "http://127.0.0.1:" + juce::String (findClosedPort()) + "/";
    viewer->navigate (unreachable.toStdString());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.urls.size() == 2; }, 20000));
    // Pumps a little longer so that a late extra notification for the failed address would show in
    // the list.
    pumpMessagesFor (500);

    EXPECT_EQ (listener.urls, (std::vector<juce::String> { url ("/first.html"), "about:blank" }));
    // The error page has the title Error, and its body holds exactly one element: an h2 with text
    // in it.
    EXPECT_EQ (evaluate ("document.title").result, juce::var ("Error"));

    const auto heading = evaluate ("document.querySelector('h2').textContent").result.toString();
    EXPECT_TRUE (heading.isNotEmpty());
    EXPECT_EQ (evaluate ("document.querySelectorAll('body *').length").result, juce::var (1));
}

TEST_F (WebViewTest, EmptyAddressLoadsTheHomeAddressWhichFailsToTheErrorPage)
{
    viewer->navigate ("");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! listener.urls.empty(); }, 20000));
    EXPECT_EQ (listener.urls.front(), "about:blank");
    EXPECT_EQ (evaluate ("document.title").result, juce::var ("Error"));
}

TEST_F (WebViewTest, TextThatIsNotAnAddressLoadsNothing)
{
    ASSERT_TRUE (loadAndWait (url ("/first.html")));
    // Text that is not an address is dropped: no notification comes within a second, and the first
    // page stays loaded.
    viewer->navigate ("not an address at all");
    pumpMessagesFor (1000);
    EXPECT_EQ (listener.urls.size(), 1u);
    EXPECT_EQ (evaluate ("document.title").result, juce::var ("First"));
}

TEST_F (WebViewTest, ScriptResultsArriveAsValues)
{
    ASSERT_TRUE (loadAndWait (url ("/first.html")));

    struct Case
    {
        const char* script;
        juce::var expected;
    };
    // Strings stay strings even when they look like numbers. Numbers keep their integer or double
    // form, and undefined becomes a void var.
    const std::vector<Case> cases {
        { "'a string'", juce::var ("a string") },
        { "'0.5'", juce::var ("0.5") },
        { "42", juce::var (42) },
        { "0.5", juce::var (0.5) },
        { "true", juce::var (true) },
        { "undefined", juce::var() },
        { "document.title", juce::var ("First") },
    };

    for (auto& c : cases)
    {
        const auto answer = evaluate (c.script);
        ASSERT_TRUE (answer.answered) << c.script;
        EXPECT_TRUE (answer.error.empty()) << c.script << ": " << answer.error;
        EXPECT_EQ (answer.result, c.expected) << c.script;
        // Also checks that only the undefined case comes back void.
        EXPECT_EQ (answer.result.isVoid(), c.expected.isVoid()) << c.script;
    }

    // Objects arrive as a var object whose properties and arrays can be indexed.
    const auto object = evaluate ("({ name: 'x', list: [1, 2] })");
    ASSERT_TRUE (object.result.isObject());
    EXPECT_EQ (object.result["name"], juce::var ("x"));
    EXPECT_EQ (object.result["list"].size(), 2);

    // A thrown error calls the callback with its message in error and a void result.
    const auto thrown = evaluate ("throw new Error('boom')");
    ASSERT_TRUE (thrown.answered);
    EXPECT_NE (thrown.error.find ("boom"), std::string::npos) << thrown.error;
    EXPECT_TRUE (thrown.result.isVoid());
}

TEST_F (WebViewTest, PageScriptsReadFaviconAndVideoTimeAndStopVideos)
{
    ASSERT_TRUE (loadAndWait (url ("/first.html")));
    // When a page has both shortcut icon and icon links, the shortcut icon is reported, as a full
    // address.
    EXPECT_EQ (runTextScript ([&] (auto f) { viewer->getCurrentPageFavicon (f); }), url ("/first.ico").toStdString());
    // The first page has no video, so the time script gives this text in place of a time.
    EXPECT_EQ (runTextScript ([&] (auto f) { viewer->getCurrentYouTubeVideoTime (f); }), "Video player not found");

    ASSERT_TRUE (loadAndWait (url ("/second.html")));
    // With no icon link the answer is an empty string, which is not the same as no answer.
    EXPECT_EQ (runTextScript ([&] (auto f) { viewer->getCurrentPageFavicon (f); }), "");

    ASSERT_TRUE (loadAndWait (url ("/video.html")));
    // A video that has not played reports the time 0, as text.
    EXPECT_EQ (runTextScript ([&] (auto f) { viewer->getCurrentYouTubeVideoTime (f); }), "0");

    viewer->stopAllPlayingVideos();
    // Every video must end up paused with autoplay cleared. The check repeats because the stop may
    // take effect after the call returns.
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        const auto r = evaluate ("Array.from(document.querySelectorAll('video')).every(v => v.paused && ! v.autoplay)");
        return r.result == juce::var (true);
    }, 5000));
}

TEST_F (WebViewTest, ScrollbarStyleIsAddedAndTheLatestWins)
{
    ASSERT_TRUE (loadAndWait (url ("/second.html")));

    // The first colour's alpha of 252 shows in the style as 252 / 255 = 0.988235, and the fully
    // transparent third colour as 0.000000.
    viewer->changeScrollbarLookAndFeel (juce::Colour ((juce::uint8) 255, (juce::uint8) 203, (juce::uint8) 57, (juce::uint8) 252), juce::Colours::white,
                                        juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0));
    // A second call adds a second style instead of replacing the first. It is the last child of
    // head, so its rules win in the cascade.
    viewer->changeScrollbarLookAndFeel (juce::Colour (1, 2, 3), juce::Colour (4, 5, 6), juce::Colour (7, 8, 9));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return evaluate ("document.head.querySelectorAll('style').length").result == juce::var (2); }, 5000));

    const auto first = evaluate ("document.head.querySelectorAll('style')[0].innerHTML").result.toString();
    EXPECT_TRUE (first.contains ("background-color: rgba(255, 203, 57, 0.988235);")) << first;
    EXPECT_TRUE (first.contains ("background-color: rgba(0, 0, 0, 0.000000);")) << first;
    EXPECT_TRUE (first.contains ("width: 6px;"));

    EXPECT_TRUE (evaluate ("document.head.lastElementChild.innerHTML").result.toString().contains ("background-color: rgba(1, 2, 3, 1.000000);"));
}

TEST_F (WebViewTest, AFailingPageScriptPrintsExactlyOneLineAndCallsNothing)
{
    ASSERT_TRUE (loadAndWait (url ("/hostile.html")));

    ::testing::internal::CaptureStdout();
    bool called = false;
    viewer->getCurrentPageFavicon ([&] (std::string) { called = true; });
    // Gives the script 1.5 seconds to fail and print; the callback must not run in that time.
    pumpMessagesFor (1500);
    const auto out = ::testing::internal::GetCapturedStdout();

    EXPECT_FALSE (called);
    // The two-line error message must print as one line: after trimming, exactly one line remains.
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (out).trimEnd()).size(), 1) << out;
    EXPECT_TRUE (juce::String (out).startsWith ("JavaScript execution error: ")) << out;
    EXPECT_TRUE (juce::String (out).contains ("line one")) << out;
}

TEST_F (WebViewTest, HidingAndShowingUnmapsAndMapsTheNativeView)
{
    ASSERT_TRUE (loadAndWait (url ("/red.html")));

    // Reads the pixel at the viewer's centre on screen, wherever the window has been moved.
    const auto pixelInBrowser = [&] { return screenPixel (viewer->getScreenBounds().getCentre()); };

    // A page shown again paints once its web process has run: on a loaded machine that was seen
    // to take half a minute.
    constexpr int paintTimeoutMs = 60000;

    ASSERT_TRUE (pumpMessagesUntil ([&] { return pixelInBrowser() == juce::Colour (0xffff0000); }, paintTimeoutMs))
        << pixelInBrowser().toString();

    // Hidden, the view no longer covers the window, so the pixel turns to the blue behind the
    // viewer.
    viewer->setVisible (false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pixelInBrowser() == juce::Colour (0xff0000ff); }, paintTimeoutMs))
        << pixelInBrowser().toString();

    viewer->setVisible (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pixelInBrowser() == juce::Colour (0xffff0000); }, paintTimeoutMs))
        << pixelInBrowser().toString();
}

TEST_F (WebViewTest, AClickGivesThePageTheKeysAndControlZUndoes)
{
    ASSERT_TRUE (loadAndWait (url ("/input.html")));

    // Synthetic input goes to the private display by name; without a connection nothing can be
    // typed.
    FakeInput input (display.getName());
    ASSERT_TRUE (input.isConnected());
    ASSERT_TRUE (clickUntilTheFieldIsFocused (input));

    const auto fieldValue = [&] { return evaluate ("document.getElementById('field').value").result.toString(); };

    input.type ("abc");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return fieldValue() == "abc"; }, 5000)) << fieldValue();

    // Control+Z undoes all three typed letters in one step, and Control+Shift+Z redoes them.
    input.pressKey ("z", { "Control_L" });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fieldValue() == ""; }, 5000)) << fieldValue();

    input.pressKey ("z", { "Control_L", "Shift_L" });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fieldValue() == "abc"; }, 5000)) << fieldValue();
}

TEST_F (WebViewTest, AClickFocusesThePageWhichDrawsItsCaretUntilAnotherControlTakesTheFocus)
{
    ASSERT_TRUE (loadAndWait (url ("/caret.html")));

    FakeInput input (display.getName());
    ASSERT_TRUE (input.isConnected());

    const auto pageHasFocus = [&] { return evaluate ("document.hasFocus()").result == juce::var (true); };

    // The caret blinks: it shows in some of the screenshots taken over a blink period or two.
    const auto caretShowsWithin = [&] (int ms)
    {
        return pumpMessagesUntil ([&] { return caretIsDrawn(); }, ms);
    };

    // White at the centre means the caret page has painted. Until then, a missing caret proves
    // nothing.
    const auto pageIsShown = [&]
    {
        const auto shot = display.capture (viewer->getScreenBounds());
        return shot.isValid() && shot.getPixelAt (shot.getWidth() / 2, shot.getHeight() / 2) == juce::Colours::white;
    };

    ASSERT_TRUE (pumpMessagesUntil (pageIsShown, 10000));
    // Before any click the page has no focus and draws no caret.
    EXPECT_FALSE (pageHasFocus());
    EXPECT_FALSE (caretShowsWithin (1500));

    ASSERT_TRUE (clickUntilTheFieldIsFocused (input));
    EXPECT_TRUE (pumpMessagesUntil (pageHasFocus, 5000));
    EXPECT_TRUE (caretShowsWithin (5000));
    keepArtefact (display.capture (viewer->getScreenBounds()), "page-with-caret.png");

    // Another control of the window takes the keyboard focus: the page lets it go.
    juce::TextEditor other;
    window->addAndMakeVisible (other);
    other.setBounds (0, 0, 40, 20);
    other.grabKeyboardFocus();
    ASSERT_TRUE (other.hasKeyboardFocus (false));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! pageHasFocus(); }, 5000));
    pumpMessagesFor (200);
    EXPECT_FALSE (caretShowsWithin (1500));

    // And a click gives it back.
    ASSERT_TRUE (clickUntilTheFieldIsFocused (input));
    EXPECT_TRUE (pumpMessagesUntil (pageHasFocus, 5000));
}

TEST_F (WebViewTest, TheViewFollowsItsParentWhenThatMoves)
{
    ASSERT_TRUE (loadAndWait (url ("/red.html")));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return screenPixel (viewer->getScreenBounds().getCentre()) == juce::Colour (0xffff0000); }, 10000));

    // Moving the window must move the native view with it: the viewer's new centre shows red, and
    // a point just inside the window's top left shows the blue behind it, not a left-behind piece
    // of the page.
    window->setTopLeftPosition (100, 80);
    EXPECT_TRUE (pumpMessagesUntil ([&]
    { return screenPixel (viewer->getScreenBounds().getCentre()) == juce::Colour (0xffff0000)
          && screenPixel (window->getScreenBounds().getTopLeft() + juce::Point<int> (10, 10))
                 == juce::Colour (0xff0000ff); }, 5000));
}

TEST_F (WebViewTest, ListenersAreToldInTheOrderTheyWereAddedAndMayRemoveOneAnother)
{
    struct CallingListener : choc::ui::WebView::WebViewListener
    {
        void sourceChanged (std::wstring) override { onChange(); }
        std::function<void()> onChange;
    };

    std::vector<int> calls;
    std::array<CallingListener, 3> listeners;
    // Listener 0 removes listener 2 during the first notification, so 2 is never told, not even
    // about the load being delivered at that moment.
    listeners[0].onChange = [&] { calls.push_back (0); viewer->removeListener (&listeners[2]); };
    listeners[1].onChange = [&] { calls.push_back (1); };
    listeners[2].onChange = [&] { calls.push_back (2); };

    for (auto& l : listeners)
        viewer->addListener (&l);

    ASSERT_TRUE (loadAndWait (url ("/first.html")));

    // Listener 2 is removed again here although it is already gone, which must change nothing.
    for (auto& l : listeners)
        viewer->removeListener (&l);

    EXPECT_EQ (calls, (std::vector<int> { 0, 1 }));
}

TEST_F (WebViewTest, AListenerMayDeleteTheViewWhileBeingTold)
{
    struct DeletingListener : choc::ui::WebView::WebViewListener
    {
        explicit DeletingListener (std::unique_ptr<KVWebViewer>& v) : viewerToDelete (v) {}
        // Deletes the viewer from inside its own notification.
        void sourceChanged (std::wstring) override { viewerToDelete.reset(); }
        std::unique_ptr<KVWebViewer>& viewerToDelete;
    };

    // Taken off so that the deleter is the first listener told, and later the one after it.
    viewer->removeListener (&listener);
    DeletingListener deleter (viewer);
    RecordingListener later;
    viewer->addListener (&deleter);
    viewer->addListener (&later);

    viewer->navigate (url ("/first.html").toStdString());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return viewer == nullptr; }, 20000));
    pumpMessagesFor (300);
    // A listener that comes after the one that deleted the view is never told.
    EXPECT_TRUE (later.urls.empty());
}

TEST_F (WebViewTest, AScriptStillRunningWhenTheViewGoesIsNeverAnswered)
{
    ASSERT_TRUE (loadAndWait (url ("/second.html")));

    auto answered = std::make_shared<bool> (false);
    // The script busy-waits 500 ms in the page, so the view is destroyed while the script still
    // runs.
    viewer->evaluateJavascript ("var end = Date.now() + 500; while (Date.now() < end) {} 1",
                                [answered] (const std::string&, const juce::var&) { *answered = true; });
    pumpMessagesFor (50);

    viewer->removeListener (&listener);
    viewer.reset();
    // Waits well past the end of the script; the callback must not run for a view that no longer
    // exists.
    pumpMessagesFor (1500);
    EXPECT_FALSE (*answered);
}

TEST_F (WebViewTest, TheViewOutlivesAHostThatGoesFirst)
{
    // A bare view, hosted by its own NativeViewHost and not by the fixture's viewer.
    choc::ui::WebView view;
    RecordingListener heard;
    view.addListener (&heard);

    auto host = std::make_unique<NativeViewHost>();
    window->addAndMakeVisible (*host);
    host->setBounds (0, 0, 40, 40);
    // The host embeds the view's native handle inside the window.
    host->setView (view.getNativeView());

    view.navigate (url ("/first.html").toStdString());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return heard.urls.size() == 1; }, 20000));

    // The plug goes back to the root window; the page in it must stay alive and loading.
    host.reset();
    pumpMessagesFor (500);

    view.navigate (url ("/second.html").toStdString());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return heard.urls.size() == 2; }, 20000));
    EXPECT_EQ (heard.urls.back(), url ("/second.html"));
    EXPECT_EQ (evaluate ("1").error, "");   // the fixture's view is untouched too

    view.removeListener (&heard);
}

TEST_F (WebViewTest, AViewTakenBackBeforeItsPlugIsMadeCanBeHostedLater)
{
    choc::ui::WebView view;
    RecordingListener heard;
    view.addListener (&heard);

    NativeViewHost host;
    window->addAndMakeVisible (host);
    host.setBounds (0, 0, 40, 40);
    host.setView (view.getNativeView());
    // Takes the view back at once, before any messages are pumped, and then hosts it again after
    // the pause.
    host.setView (nullptr);
    pumpMessagesFor (200);

    host.setView (view.getNativeView());
    view.navigate (url ("/red.html").toStdString());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return heard.urls.size() == 1; }, 20000));

    // The red centre of the host shows that the page is embedded and painting, not only loaded.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screenPixel (host.getScreenBounds().getCentre()) == juce::Colour (0xffff0000); }, 10000));

    // host is a local, so it is taken out of the fixture's window, which outlives it.
    window->removeChildComponent (&host);
    view.removeListener (&heard);
}

//==============================================================================
TEST (WebViewAudio, APagePlayingAToneIsHeardFromTheViewsOwnProcess)
{
    ASSERT_TRUE (testDisplay().isRunning());

    // The scene provides the window, the tone page's server, and isPlaying, which is asked about a
    // process id.
    TonePageScene scene;
    ASSERT_TRUE (scene.server.isRunning());

    std::array<std::unique_ptr<KVWebViewer>, 2> viewers;

    for (size_t i = 0; i < viewers.size(); ++i)
    {
        viewers[i] = std::make_unique<KVWebViewer>();
        scene.window.addAndMakeVisible (*viewers[i]);
        // Two viewers side by side, 190 pixels apart, each loading the same tone page.
        viewers[i]->setBounds (10 + 190 * (int) i, 10, 180, 100);
        viewers[i]->navigate (scene.getPageUrl());
    }

    // Both views must be heard under their own process ids, which differ from each other and from
    // the test process.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return scene.isPlaying (viewers[0]->getPID()) && scene.isPlaying (viewers[1]->getPID()); },
                                    30000))
        << "views " << viewers[0]->getPID() << ", " << viewers[1]->getPID();
    EXPECT_NE (viewers[0]->getPID(), viewers[1]->getPID());
    EXPECT_NE (viewers[0]->getPID(), (int) getpid());

    for (auto& viewer : viewers)
        viewer.reset();
}

//==============================================================================
namespace
{
    // A 2 x 2 icon, 32 bits per pixel, all pixels of one colour.
    juce::MemoryBlock makeIcon (juce::Colour colour)
    {
        juce::MemoryOutputStream out;
        out.writeShort (0);
        out.writeShort (1);
        out.writeShort (1);
        out.writeByte (2);
        out.writeByte (2);
        out.writeByte (0);
        out.writeByte (0);
        out.writeShort (1);
        out.writeShort (32);
        out.writeInt (40 + 16 + 8);
        out.writeInt (22);
        out.writeInt (40);
        out.writeInt (2);
        out.writeInt (4);
        out.writeShort (1);
        out.writeShort (32);
        for (int i = 0; i < 6; ++i)
            out.writeInt (0);
        // Four pixels for the 2 x 2 image, each written as blue, green, red, then alpha 0xff.
        for (int i = 0; i < 4; ++i)
        {
            out.writeByte ((char) colour.getBlue());
            out.writeByte ((char) colour.getGreen());
            out.writeByte ((char) colour.getRed());
            out.writeByte ((char) 0xff);
        }
        out.writeInt (0);
        out.writeInt (0);
        return out.getMemoryBlock();
    }
}

// Adds an icon page, its icon and a page whose icon is a file address to the fixture's pages, plus
// a popup host made on the window.
class NewBookmarkTest : public WebViewTest
{
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        http.serve ("/withicon.html", juce::String ("<html><head><link rel=\"icon\" href=\"/site.ico\"></head><body></body></html>"), "text/html");
        http.serve ("/site.ico", makeIcon (juce::Colour (0xff20a040)), "image/x-icon");
        http.serve ("/fileicon.html", juce::String ("<html><head><link rel=\"icon\" href=\"file:///etc/hostname\"></head></html>"), "text/html");
        popups = std::make_unique<EditorPageBase> (window.get());
    }

    void TearDown() override
    {
        // The popups go before the window they were made on.
        popups.reset();
        WebViewTest::TearDown();
    }

    BookmarksPopupPage* openPopup()
    {
        // Opens the bookmark popup for the last address heard. Returns the newest popup page, or
        // null if none opened or it is not a BookmarksPopupPage.
        BookmarksPopupPage::open (*popups, *viewer, listener.urls.back());
        return popups->getNumPopupPages() > 0 ? dynamic_cast<BookmarksPopupPage*> (popups->getPopupPage (popups->getNumPopupPages() - 1))
                                              : nullptr;
    }

    // Members are built in declaration order, so the temporary home exists before the first-run
    // mark, and both exist before the shared settings.
    TempHome home;
    SettingsFirstRunDone firstRunDone;
    juce::SharedResourcePointer<SettingsManager> settings;
    std::unique_ptr<EditorPageBase> popups;
};

TEST_F (NewBookmarkTest, ThePopupShowsThePagesAddressAndIconAndAddStoresBoth)
{
    ASSERT_TRUE (loadAndWait (url ("/withicon.html")));

    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->urlLabel.getText(), url ("/withicon.html"));

    // The icon loads in the background, and the spinner is hidden once it has loaded.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return popup->isFaviconLoaded(); }, 10000));
    EXPECT_FALSE (popup->spinner.isVisible());
    EXPECT_TRUE (juce::File (popup->getFaviconPath()).existsAsFile());
    // The icon was fetched from the page's own server.
    EXPECT_TRUE (http.getRequestedPaths().contains ("/site.ico"));

    FavoritesBar bar;
    bar.setBounds (0, 0, 40, 400);
    const auto before = bar.getFavButtons().size();

    popup->addButton.triggerClick();
    // The new bookmark must appear as one more button on the favourites bar within two seconds of
    // the click.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.getFavButtons().size() == before + 1; }, 2000));

    auto* added = bar.getFavButtons().getLast();
    EXPECT_EQ (added->getUrl(), url ("/withicon.html"));
    // The stored icon keeps the served colour: the pixel at (1, 1) is 0xff20a040.
    EXPECT_EQ (added->getIcon().getPixelAt (1, 1).getARGB(), 0xff20a040u);
}

TEST_F (NewBookmarkTest, ClosingBeforeTheIconArrivesIsHarmless)
{
    ASSERT_TRUE (loadAndWait (url ("/withicon.html")));

    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);
    popup->closePage();   // at once, before the page's answer comes
    ASSERT_EQ (popups->getNumPopupPages(), 0);

    pumpMessagesFor (1500);   // the script's answer arrives after the close and is dropped
    EXPECT_EQ (popups->getNumPopupPages(), 0);
    // Closing before the page answered means the icon is never requested.
    EXPECT_FALSE (http.getRequestedPaths().contains ("/site.ico"));
}

TEST_F (NewBookmarkTest, IconsThatAreNotWebAddressesAreNotFetched)
{
    ASSERT_TRUE (loadAndWait (url ("/fileicon.html")));

    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);
    pumpMessagesFor (1500);

    EXPECT_FALSE (popup->isFaviconLoaded());
    EXPECT_TRUE (popup->spinner.isVisible());
}
