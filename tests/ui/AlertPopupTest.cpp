// The alert popup headless: its layout, its buttons' actions and its place over the window.

#include "Probe.h"
#include "ThemedWindow.h"

#include <AlertPopup.h>
#include <MessagePump.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    // Builds an alert titled "Error" with numButtons options named "Option 1" to "Option n". Each
    // option closes the alert and has no callback. Zero gives an alert with no buttons.
    AlertDialouge makeAlert (int numButtons)
    {
        juce::Array<OptionButton> options;

        for (int i = 0; i < numButtons; ++i)
            options.add ({ "Option " + juce::String (i + 1), OptionButton::closeAlert, {} });

        return { "Error", "Something went wrong.", std::move (options) };
    }

    struct Window : public ThemedWindow
    {
        // Makes a 1000 x 600 themed window, so the expected popup bounds below come from these
        // sizes.
        Window() : ThemedWindow (1000, 600) {}

        AlertPopup* open (const AlertDialouge& alert)
        {
            // Opens the popup as the page "alertPage", placed by AlertPopup::boundsInWindow. The
            // pointer is checked against null before any test uses it.
            return ThemedWindow::open<AlertPopup> ("alertPage", AlertPopup::boundsInWindow, alert);
        }
    };

    void click (juce::Button& button)
    {
        button.triggerClick();
        // Pumps the message loop after the click so that work the click posts, such as closing the
        // page, has run before the window is checked.
        pumpMessagesFor (20);
    }
}

TEST (AlertPopup, ShowsTitleMessageAndOneButtonPerOption)
{
    Window window;
    auto* popup = window.open (makeAlert (2));
    ASSERT_NE (popup, nullptr);

    EXPECT_EQ (popup->getName(), "alertPage");
    EXPECT_EQ (popup->titleLabel.getText(), "Error");
    EXPECT_TRUE (popup->closeButton.isVisible());
    EXPECT_EQ (popup->getMessageEditor().getText(), "Something went wrong.");
    EXPECT_TRUE (popup->getMessageEditor().isReadOnly());
    EXPECT_TRUE (popup->getMessageEditor().isMultiLine());
    EXPECT_TRUE (popup->getMessageEditor().isVisible());
    ASSERT_EQ (popup->getMessageEditor().getRuns().size(), 1);

    // The message is a single run: font index 0, colour index 1 and size 0.15.
    const auto& run = popup->getMessageEditor().getRuns().getReference (0);
    EXPECT_EQ (run.fontIndex, 0);
    EXPECT_EQ (run.colourIndex, 1);
    EXPECT_FLOAT_EQ (run.size, 0.15f);
    EXPECT_EQ (popup->getMessageEditor().findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (popup->getMessageEditor().findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);

    ASSERT_EQ (popup->getButtons().size(), 2);
    EXPECT_EQ (popup->getButtons()[0]->getButtonText(), "Option 1");
    EXPECT_EQ (popup->getButtons()[1]->getButtonText(), "Option 2");
    EXPECT_TRUE (popup->getButtons()[1]->isVisible());

    // The middle of the window, a fifth in from each side and a third from top and bottom.
    EXPECT_EQ (popup->getBounds(), Rect (200, 200, 600, 200));
    // The inset is a fifth of the width and a third of the height, in integer division. For 4 x 2
    // that is 0 and 0, so the bounds are unchanged. For 1001 x 602 at (10, 20) it is 200 and 200,
    // giving (210, 220, 601, 202).
    EXPECT_EQ (AlertPopup::boundsInWindow ({ 0, 0, 4, 2 }), Rect (0, 0, 4, 2));
    EXPECT_EQ (AlertPopup::boundsInWindow ({ 10, 20, 1001, 602 }), Rect (210, 220, 601, 202));

    const auto shot = probe::snapshot (*popup);
    // The point (300, 90) lies between the title strip and the message area, and shows the theme's
    // background colour.
    EXPECT_TRUE (probe::near (shot.getPixelAt (300, 90), window.lnf.backgroundColour));
}

TEST (AlertPopup, LayoutSharesTheRowBetweenTheButtonsBelowTheMessage)
{
    // Below the 60-pixel title strip and its 20-pixel gap, inset by 20: the area starts at
    // (20, 100). The row is max (50, H / 10) high.
    struct Case
    {
        // The popup's size and button count, then the expected editor bounds and each button's
        // bounds in order.
        int w, h, buttons;
        Rect editor;
        std::vector<Rect> row;
    };
    // For 600 x 400 the row is max (50, 40) = 50 high. The editor is 400 - 100 - 20 - 50 = 230
    // high, and the row starts at y 330. Three buttons take 184 + 182 + 184 with 4-pixel gaps. For
    // a height of 1000 the row is 100 high.
    const Case cases[] = {
        { 600, 400, 1, { 20, 100, 560, 230 }, { { 20, 330, 558, 50 } } },
        { 600, 400, 3, { 20, 100, 560, 230 }, { { 20, 330, 184, 50 }, { 208, 330, 182, 50 }, { 394, 330, 184, 50 } } },
        { 600, 400, 0, { 20, 100, 560, 230 }, {} },
        { 600, 1000, 2, { 20, 100, 560, 780 }, { { 20, 880, 278, 100 }, { 302, 880, 278, 100 } } },
        // 40 pixels wide or less below the title strip: nothing has any width.
        { 40, 400, 2, { 20, 100, 0, 230 }, { { 20, 330, 0, 50 }, { 22, 330, 0, 50 } } },
        { 600, 110, 1, { 20, 100, 560, 0 }, { { 20, 100, 558, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + ", " + juce::String (c.buttons));
        AlertPopup popup (makeAlert (c.buttons));
        popup.setSize (c.w, c.h);

        EXPECT_EQ (popup.getMessageEditor().getBounds(), c.editor);
        // This is an assert rather than an expectation, so the indexed loop never reads past the
        // buttons.
        ASSERT_EQ ((size_t) popup.getButtons().size(), c.row.size());

        for (size_t i = 0; i < c.row.size(); ++i)
            EXPECT_EQ (popup.getButtons()[(int) i]->getBounds(), c.row[i]) << "button " << i;
    }
}

TEST (AlertPopup, EachButtonActsByItsClickAction)
{
    struct Case
    {
        // The action given to the single option, and whether the click should close the popup and
        // whether it should call the callback.
        int clickAction;
        bool closes;
        bool runsCallback;
    };
    const Case cases[] = {
        { OptionButton::closeAlert, true, false },   // closes; its callback is not used
        { OptionButton::runCallback, false, true },   // runs the callback; the alert stays
        { 7, false, false },   // any other action does nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clickAction);
        Window window;
        int calls = 0;
        juce::Array<OptionButton> options;
        // The callback counts its calls in a local that outlives the click.
        options.add ({ "Do", c.clickAction, [&calls] { ++calls; } });
        auto* popup = window.open ({ "Question", "Do it?", std::move (options) });
        ASSERT_NE (popup, nullptr);

        click (*popup->getButtons()[0]);

        // A closed alert leaves the window with no popup page.
        EXPECT_EQ (window.getNumPopupPages(), c.closes ? 0 : 1);
        EXPECT_EQ (calls, c.runsCallback ? 1 : 0);
    }
}

TEST (AlertPopup, AnEmptyCallbackDoesNothing)
{
    Window window;
    juce::Array<OptionButton> options;
    // A runCallback option with an empty callback: the click neither closes the popup nor calls
    // anything.
    options.add ({ "Nothing", OptionButton::runCallback, {} });
    auto* popup = window.open ({ "Note", "Nothing to do.", std::move (options) });

    click (*popup->getButtons()[0]);
    EXPECT_EQ (window.getNumPopupPages(), 1);
}

TEST (AlertPopup, ACallbackMayCloseItsOwnPopupInsideTheClick)
{
    // The callback closes the popup, which deletes the button it was clicked on and the click
    // action that holds it, and then carries on with its own state.
    Window window;
    // The count lives in a shared_ptr that the test also holds, so the value read after the popup
    // is gone does not depend on the callback's copy.
    auto closed = std::make_shared<int> (0);
    // The popup is only known after it opens. It is filled in below, and the callback reads it
    // through the reference at click time.
    Page* self = nullptr;

    juce::Array<OptionButton> options;
    options.add ({ "Retry", OptionButton::runCallback, [&self, closed]
    {
        self->closePage();
        ++*closed;
    } });
    options.add ({ "Cancel", OptionButton::closeAlert, {} });

    auto* popup = window.open ({ "Error", "Try again?", std::move (options) });
    self = popup;
    click (*popup->getButtons()[0]);

    EXPECT_EQ (*closed, 1);
    EXPECT_EQ (window.getNumPopupPages(), 0);
}

TEST (AlertPopup, SeveralAlertsStackAndCloseInAnyOrder)
{
    Window window;
    auto* first = window.open (makeAlert (1));
    auto* second = window.open (makeAlert (1));

    EXPECT_EQ (window.getNumPopupPages(), 2);
    // Closing the top alert leaves the earlier one as the current page. Its own close button then
    // closes it.
    click (*second->getButtons()[0]);
    EXPECT_EQ (window.getNumPopupPages(), 1);
    EXPECT_EQ (window.getCurrentPopupPage(), first);

    click (first->closeButton);
    EXPECT_EQ (window.getNumPopupPages(), 0);
}
