/*
 * Tests how the search bar turns typed text into an address, how a finished edit goes through
 * submit, and how the spinner replaces the search button while a page loads; it also tests the web
 * view with no display. The fixture connects onTextEntered to submit, so every finished edit
 * records what submit returned, and an empty string there means nothing was loaded. type drives
 * the label's real editor, so the same callbacks fire as when a user types and commits. The last
 * two tests use the web view alone, with no search bar.
 */
#include "SearchBar.h"

#include <MessagePump.h>

#include <gtest/gtest.h>

namespace
{
    // Without a display the view has no native part: navigate does nothing, which is all the
    // search bar needs here; what it loads is what submit answers.
    struct SearchBarTest : ::testing::Test
    {
        void SetUp() override
        {
            bar.setBounds (0, 0, 400, 30);
            // submit's result is recorded on every edit end, even when it loads nothing, so tests
            // can count edits as well as check addresses.
            bar.onTextEntered = [this] { submitted.push_back (bar.submit (browser)); };
        }

        void type (const juce::String& text)
        {
            // Opening the editor sets textBeforeEdit and fires onEditStart. hideEditor (false)
            // then keeps the typed text instead of discarding it, and that ends the edit through
            // onTextEntered.
            bar.urlLabel.showEditor();
            // An ASSERT inside this void helper returns only from type, not from the test. The
            // test then fails on the missing submission.
            ASSERT_NE (bar.urlLabel.getCurrentTextEditor(), nullptr);
            bar.urlLabel.getCurrentTextEditor()->setText (text, false);
            bar.urlLabel.hideEditor (false);
        }

        choc::ui::WebView browser;
        SearchBar bar;
        std::vector<juce::String> submitted;
    };
}

TEST (SearchBarAddress, TurnsTypedTextIntoAnAddress)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "hello world", "https://www.google.com/search?q=hello+world" },
        { "c++ tutorial", "https://www.google.com/search?q=c%2B%2B+tutorial" },
        { "a&b", "https://www.google.com/search?q=a%26b" },
        { "what is 100%?", "https://www.google.com/search?q=what+is+100%25%3F" },
        { "#hashtag", "https://www.google.com/search?q=%23hashtag" },
        { "example.com", "https://example.com" },
        { "example.com/a b", "https://example.com/a b" },
        { "https://example.com", "https://example.com" },
        { "HTTPS://Example.com", "HTTPS://Example.com" },
        { "http://example.com", "http://example.com" },
        { "Http://example.org/x", "Http://example.org/x" },
        { "ftp://files.example.org", "ftp://files.example.org" },
        { "1.5", "https://1.5" },
        { "", "" },
    };

    for (auto& [typed, expected] : cases)
        EXPECT_EQ (SearchBar::toAddress (typed), expected) << typed;
}

TEST_F (SearchBarTest, SubmitLoadsWhatWasTypedAndShowsTheSpinner)
{
    // Starts from a loaded page so that textBeforeEdit has a known value and the spinner is
    // hidden.
    bar.showPageAddress ("https://start.example/");
    ASSERT_FALSE (bar.spinner.isVisible());

    type ("c++ tutorial");

    ASSERT_EQ (submitted.size(), 1u);
    EXPECT_EQ (submitted[0], "https://www.google.com/search?q=c%2B%2B+tutorial");
    // textBeforeEdit keeps the address shown before the edit, not the text that was typed.
    EXPECT_EQ (bar.textBeforeEdit, "https://start.example/");
    EXPECT_TRUE (bar.spinner.isVisible());
    EXPECT_TRUE (bar.spinner.isTimerRunning());
    EXPECT_FALSE (bar.searchButton.isVisible());

    // The page has loaded: its address is shown and the icon is back.
    bar.showPageAddress ("https://www.google.com/search?q=c%2B%2B+tutorial");
    EXPECT_EQ (bar.urlLabel.getText(), "https://www.google.com/search?q=c%2B%2B+tutorial");
    EXPECT_FALSE (bar.spinner.isVisible());
    EXPECT_FALSE (bar.spinner.isTimerRunning());
    EXPECT_TRUE (bar.searchButton.isVisible());
}

TEST_F (SearchBarTest, UnchangedEscapedOrEmptyTextLoadsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* labelAfter;
    };

    // Each case expects one submission that returns an empty address, the spinner hidden and the
    // search button shown. Only the label text afterwards differs: kept, cleared, or restored
    // after escape.
    const std::vector<Case> cases {
        { "unchanged", [this] { type ("https://start.example/"); }, "https://start.example/" },
        { "empty", [this] { type (""); }, "" },
        { "escape", [this]
    {
        bar.urlLabel.showEditor();
        auto* editor = bar.urlLabel.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText ("something else", false);
        // Escape drops the edit and restores the address shown before it, as labelAfter checks.
        // The loop pumps messages until the label has no editor, waiting up to 1000 ms.
        editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessagesUntil ([this] { return bar.urlLabel.getCurrentTextEditor() == nullptr; }, 1000);
    }, "https://start.example/" },
    };

    for (auto& c : cases)
    {
        submitted.clear();
        // Reset before each case so that the unchanged case types exactly the address shown.
        bar.showPageAddress ("https://start.example/");
        c.act();

        ASSERT_EQ (submitted.size(), 1u) << c.name;
        EXPECT_EQ (submitted[0], juce::String()) << c.name;
        EXPECT_FALSE (bar.spinner.isVisible()) << c.name;
        EXPECT_TRUE (bar.searchButton.isVisible()) << c.name;
        EXPECT_EQ (bar.urlLabel.getText(), c.labelAfter) << c.name;
    }
}

TEST_F (SearchBarTest, BookmarkClickAlwaysShowsTheSpinner)
{
    bar.showPageAddress ("https://example.com");
    // A bookmark shows the spinner even when its address is the one already shown. An unchanged
    // typed address does not.
    bar.openBookmark (browser, "https://example.com");
    EXPECT_TRUE (bar.spinner.isVisible());
    EXPECT_FALSE (bar.searchButton.isVisible());
}

TEST_F (SearchBarTest, EditStartIsReported)
{
    int starts = 0;
    bar.onEditStart = [&] { ++starts; };
    // dontSendNotification sets the text quietly, so starts counts only the opening of the editor.
    bar.urlLabel.setText ("before", juce::dontSendNotification);
    bar.urlLabel.showEditor();
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (bar.textBeforeEdit, "before");
    // hideEditor (true) discards the typed contents and closes the editor the test opened.
    bar.urlLabel.hideEditor (true);
}

//==============================================================================
TEST (WebViewWithoutDisplay, DoesNothingAndNeverAnswers)
{
    // This test only holds with no display, so it stops here when a primary display exists.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        GTEST_SKIP() << "a display is present";

    choc::ui::WebView view;
    // With no display the view has no native view, and its process id reads 0.
    EXPECT_EQ (view.getNativeView(), nullptr);
    EXPECT_EQ (view.getPID(), 0);

    bool answered = false;
    // None of the calls below may do anything. Pumping for 200 ms gives a stray callback time to
    // arrive.
    view.evaluateJavascript ("1 + 1", [&] (const std::string&, const juce::var&) { answered = true; });
    view.navigate ("https://example.com");
    view.goBack();
    view.goForward();
    pumpMessagesFor (200);
    EXPECT_FALSE (answered);
}

TEST (WebViewHome, HomeAddressIsNeverEmpty)
{
    choc::ui::WebView::Options options;
    // With no custom scheme the default home is used. A custom one gets a trailing slash only when
    // it has none.
    EXPECT_EQ (choc::ui::WebView::getURIHome (options), "choc://choc.choc/");

    options.customSchemeUri = "app://home";
    EXPECT_EQ (choc::ui::WebView::getURIHome (options), "app://home/");

    options.customSchemeUri = "app://home/";
    EXPECT_EQ (choc::ui::WebView::getURIHome (options), "app://home/");
}
