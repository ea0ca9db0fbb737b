// The disclaimer popup headless: its text, its layout, and "Accept" reaching the settings file.

#include "SettingsFirstRunDone.h"
#include "ThemedWindow.h"

#include <DisclaimerPopup.h>
#include <MessagePump.h>
#include <TempHome.h>

#include <gtest/gtest.h>

namespace
{
    using Rect = juce::Rectangle<int>;

    // A themed 1000 by 800 window whose open() shows the popup under the name "disclaimerPage",
    // placed by DisclaimerPopup::boundsInWindow.
    struct Window : public ThemedWindow
    {
        Window() : ThemedWindow (1000, 800) {}

        DisclaimerPopup* open()
        {
            return ThemedWindow::open<DisclaimerPopup> ("disclaimerPage", DisclaimerPopup::boundsInWindow);
        }
    };

    // Reads the flag through the shared settings store as a bool.
    bool acceptedInStore()
    {
        juce::SharedResourcePointer<SettingsManager> settings;
        return (bool) settings->getProperty (SettingsManager::appStateSection, "disclaimerAccepted");
    }

    // Each test gets a fresh temporary home with the first run already done, so the store starts
    // with no accepted disclaimer.
    struct DisclaimerTest : public ::testing::Test
    {
        TempHome home;
        SettingsFirstRunDone firstRunDone;
    };
}

TEST_F (DisclaimerTest, ShowsSixRunsUnderItsTitleWithoutACloseButton)
{
    Window window;
    auto* popup = window.open();
    ASSERT_NE (popup, nullptr);

    EXPECT_EQ (popup->getName(), "disclaimerPage");
    EXPECT_EQ (popup->titleLabel.getText(), "DISCLAIMER");
    EXPECT_FALSE (popup->closeButton.isVisible());
    EXPECT_EQ (popup->getAcceptButton().getButtonText(), "Accept");
    EXPECT_TRUE (popup->getAcceptButton().isVisible());

    struct Run
    {
        int font, colour;
        float size;
        const char* starts;
    };
    // Headings use font and colour 1 at 0.036; body runs use font and colour 0 at 0.03.
    const Run expected[] = {
        { 1, 1, 0.036f, "Just going over a couple things before you get started :\n\n" },
        { 0, 0, 0.03f, "Quorvantel is a complete implementation" },
        { 0, 0, 0.03f, "KVAudio and your DAW manufacturer" },
        { 0, 0, 0.03f, "The web browser audio is constantly being captured" },
        { 1, 1, 0.036f, "And now just some legal disclaimers : \n\n" },
        { 0, 0, 0.03f, "Quorvantel is a tool designed" },
    };

    const auto& runs = popup->getDisclaimerText().getRuns();
    ASSERT_EQ (runs.size(), 6);
    juce::String all;

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (runs[i].fontIndex, expected[i].font);
        EXPECT_EQ (runs[i].colourIndex, expected[i].colour);
        EXPECT_FLOAT_EQ (runs[i].size, expected[i].size);
        // Only the start of each run is compared, because the runs are long.
        EXPECT_TRUE (runs[i].text.startsWith (expected[i].starts));
        all += runs[i].text;
    }

    // The runs join as they stand: the full stop after "data" is followed at once by "The".
    EXPECT_EQ (popup->getDisclaimerText().getText(), all);
    EXPECT_TRUE (all.contains ("sensitive data.The web browser audio"));
    EXPECT_TRUE (all.endsWith ("sole responsibility of the user. \n"));
    EXPECT_TRUE (popup->getDisclaimerText().isReadOnly());
    EXPECT_TRUE (popup->getDisclaimerText().isMultiLine());

    // On the theme: a transparent text area and an accent-coloured button.
    EXPECT_EQ (popup->getDisclaimerText().findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (popup->getDisclaimerText().findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (popup->getAcceptButton().findColour (juce::TextButton::buttonColourId), window.lnf.accentColour);
    EXPECT_EQ (popup->getAcceptButton().findColour (juce::TextButton::textColourOnId), window.lnf.darkControlColour);
}

TEST_F (DisclaimerTest, TakesTheMiddleHalfOfTheWindowAndAButtonStripBelowTheText)
{
    Window window;
    auto* popup = window.open();
    // In an 800-high window the margins are 40 at the top and 40 at the bottom, leaving 720; the
    // middle half of 1000 in width runs from 250 to 750.
    EXPECT_EQ (popup->getBounds(), Rect (250, 40, 500, 720));
    // An area of 3 by 19 comes back unchanged.
    EXPECT_EQ (DisclaimerPopup::boundsInWindow ({ 0, 0, 3, 19 }), Rect (0, 0, 3, 19));

    // Below the 60-pixel title strip and its 20-pixel gap, 10 pixels in: the button strip is
    // max (50, h / 15) of the area's height h.
    struct Case
    {
        int h;
        Rect text, button;
    };
    // For 700, the area below the title is 700 - 90 - 10 = 600, and 600 / 15 = 40 is less than 50,
    // so the button is 50 high at y 640 and the text takes the 550 above it. At 120, the 20-pixel
    // area is smaller than 50, so the button takes all of it and the text takes none.
    const Case cases[] = {
        { 700, { 10, 90, 480, 550 }, { 10, 640, 480, 50 } },     // h = 600
        { 1300, { 10, 90, 480, 1120 }, { 10, 1210, 480, 80 } },    // h = 1200
        { 120, { 10, 90, 480, 0 }, { 10, 90, 480, 20 } },      // h = 20: all of it
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.h);
        popup->setSize (500, c.h);
        EXPECT_EQ (popup->getDisclaimerText().getBounds(), c.text);
        EXPECT_EQ (popup->getAcceptButton().getBounds(), c.button);
    }
}

TEST_F (DisclaimerTest, ResizingTheWindowResizesThePopupAndItsText)
{
    Window window;
    auto* popup = window.open();
    const auto& text = popup->getDisclaimerText();
    // The height of the first four characters' laid-out bounds, which grows with the heading's
    // font.
    const auto headingHeight = [&] { return text.getTextBounds ({ 0, 4 }).getBounds().getHeight(); };

    // 720 pixels high: a text area of 720 - 80 - 20 - 50 = 570; 1350 high: 1350 - 100 - 83 = 1167.
    const auto small = headingHeight();
    EXPECT_EQ (text.getHeight(), 570);

    window.setSize (1000, 1500);
    // The margins scale as well: 40 of 800 and 75 of 1500 are both a twentieth of the height.
    EXPECT_EQ (popup->getBounds(), Rect (250, 75, 500, 1350));
    EXPECT_EQ (text.getHeight(), 1167);

    // The heading's face is 0.036 of the text area's height.
    ASSERT_GT (small, 10);
    // Both heights scale with the text area, so the ratio should be close to 1167 / 570, about
    // 2.05; the 0.15 tolerance allows for rounding in the line heights.
    EXPECT_NEAR ((double) headingHeight() / small, 1167.0 / 570.0, 0.15);
}

TEST_F (DisclaimerTest, AcceptIsStoredAndSurvivesANewWindow)
{
    EXPECT_FALSE (acceptedInStore());

    {
        Window window;
        auto* popup = window.open();
        popup->getAcceptButton().triggerClick();
        // triggerClick posts its click asynchronously, so messages are pumped before the page
        // count is checked.
        pumpMessagesFor (20);

        EXPECT_EQ (window.getNumPopupPages(), 0);
    }

    // Every user of the store has gone, so the next window reads the file afresh.
    EXPECT_TRUE (acceptedInStore());
}

TEST_F (DisclaimerTest, ClosingWithoutAcceptStoresNothing)
{
    {
        Window window;
        auto* popup = window.open();
        // Closes the page directly, without going through Accept.
        popup->closePage();
        EXPECT_EQ (window.getNumPopupPages(), 0);
    }

    EXPECT_FALSE (acceptedInStore());
}
