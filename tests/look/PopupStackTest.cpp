/*
 * Exercises EditorPageBase, a stack of popup pages over an owner component. createPopupPage adds a
 * page laid out by a bounds function and shows it above a full-size overlay. Only the first page
 * is opened; closing a page deletes it, hides the overlay and opens the one that remains. Owner
 * records pageOpening and pageClosing events so tests can compare exact sequences, and TestPopup
 * counts its deletions through an optional pointer. clickClose closes a page the way a user does,
 * so deletion happens inside the button's own click; the later tests cover re-entrant opening and
 * closing, listener order, teardown and a missing owner.
 */
#include "Probe.h"

#include <EditorPageBase.h>
#include <ModernLNF.h>
#include <PopupPage.h>

namespace
{
    // A PopupPage whose title label holds the given text and whose destructor increments an
    // optional counter, so tests can see exactly when the stack deletes it.
    struct TestPopup : public PopupPage
    {
        explicit TestPopup (juce::String titleText, int* destroyed = nullptr) : destroyedCount (destroyed)
        {
            titleLabel.setText (titleText, juce::dontSendNotification);
        }

        ~TestPopup() override
        {
            if (destroyedCount != nullptr)
                ++*destroyedCount;
        }

        int* destroyedCount;
    };

    /** A main window: the owner of the stack, listening as the real one does. */
    struct Owner : public juce::Component,
                   public EditorPageBase
    {
        // The owner passes itself to EditorPageBase; its 1000 by 800 size makes centred give (250,
        // 200, 500, 400).
        Owner() : EditorPageBase (this) { setSize (1000, 800); }

        void pageOpening (Page* p) override { events.add ("open " + p->getName()); }
        // After recording the event, passes the close on to EditorPageBase so the stack's own
        // close handling still runs.
        void pageClosing (Page* p) override
        {
            events.add ("close " + p->getName());
            EditorPageBase::pageClosing (p);
        }

        juce::StringArray events;
    };

    // Removes a quarter of the width and height from each side: 1000 by 800 becomes (250, 200,
    // 500, 400), and 600 by 400 becomes (150, 100, 300, 200).
    const auto centred = [] (juce::Rectangle<int> r) { return r.reduced (r.getWidth() / 4, r.getHeight() / 4); };

    /** Clicks the close button as a user does, so that the popup is deleted inside its own click. */
    void clickClose (Page* page)
    {
        // The cast assumes the page is a PopupPage; triggerClick posts the click as a message, so
        // the dispatch loop runs for 20 ms to deliver it and any deletion that follows.
        auto& button = dynamic_cast<PopupPage*> (page)->closeButton;
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
}

TEST (PopupStack, FirstPopupOpensAndIsLaidOut)
{
    ModernLNF lnf;
    // Popups pick up the default look-and-feel, as checked below; the inner scope destroys the
    // owner before the default is reset and lnf goes out of scope.
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    {
        Owner owner;
        // The overlay is the owner's first child and stays hidden until a popup exists.
        EXPECT_EQ (owner.getChildComponent (0), &owner.getPopupOverlay());
        EXPECT_FALSE (owner.getPopupOverlay().isVisible());

        // After the name and bounds function, the remaining arguments go to the TestPopup
        // constructor.
        owner.createPopupPage<TestPopup> ("settingsPage", centred, "Settings");

        ASSERT_EQ (owner.getNumPopupPages(), 1);
        auto* popup = owner.getPopupPage (0);
        EXPECT_EQ (popup->getName(), "settingsPage");
        EXPECT_EQ (owner.getCurrentPopupPage(), popup);
        EXPECT_TRUE (popup->isVisible());
        EXPECT_TRUE (popup->isAlwaysOnTop());
        EXPECT_FALSE (popup->isOpaque());
        EXPECT_EQ (&popup->getLookAndFeel(), &lnf);
        EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (250, 200, 500, 400));
        EXPECT_TRUE (owner.getPopupOverlay().isVisible());
        EXPECT_EQ (owner.getPopupOverlay().getBounds(), owner.getLocalBounds());
        EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage" }));

        // Resizing the owner lays the popup out again with centred and keeps the overlay at full
        // size.
        owner.setSize (600, 400);
        EXPECT_EQ (popup->getBounds(), juce::Rectangle<int> (150, 100, 300, 200));
        EXPECT_EQ (owner.getPopupOverlay().getBounds(), owner.getLocalBounds());
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

namespace
{
    /** A settings popup with an alert made over it. */
    struct TwoPopups : public ::testing::Test
    {
        // The alert is created while the settings page is current, so it waits behind it.
        TwoPopups()
        {
            owner.createPopupPage<TestPopup> ("settingsPage", centred, "Settings", &destroyed);
            owner.createPopupPage<TestPopup> ("alertPage", centred, "Alert", &destroyed);
            older = owner.getPopupPage (0);
            newer = owner.getPopupPage (1);
        }

        Owner owner;
        int destroyed = 0;
        Page* older = nullptr;
        Page* newer = nullptr;
    };
}

TEST_F (TwoPopups, BothShowButOnlyTheFirstIsOpened)
{
    EXPECT_TRUE (older->isVisible());
    EXPECT_TRUE (newer->isVisible());
    EXPECT_EQ (owner.getCurrentPopupPage(), older);
    EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage" }));   // none for the second
}

TEST_F (TwoPopups, ClosingTheNewerReopensTheOlder)
{
    clickClose (newer);

    // Only the clicked page is deleted.
    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (owner.getNumPopupPages(), 1);
    EXPECT_EQ (owner.getCurrentPopupPage(), older);
    EXPECT_FALSE (owner.getPopupOverlay().isVisible());                     // hidden after any close
    // The alert was never opened, yet closing it still reports a close, and the settings page is
    // then opened again.
    EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage", "close alertPage", "open settingsPage" }));
}

TEST_F (TwoPopups, ClosingTheOlderOpensTheNewer)
{
    // Closing the current page hands the stack to the waiting one.
    clickClose (older);

    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (owner.getCurrentPopupPage(), newer);
    EXPECT_FALSE (owner.getPopupOverlay().isVisible());
    EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage", "close settingsPage", "open alertPage" }));

    // Closing the last page leaves the stack empty with no current page.
    clickClose (newer);
    EXPECT_EQ (destroyed, 2);
    EXPECT_EQ (owner.getNumPopupPages(), 0);
    EXPECT_EQ (owner.getCurrentPopupPage(), nullptr);
}

TEST (PopupStack, ListenerOrderDoesNotMatterWhenThePopupDeletesItself)
{
    // Listeners on both sides of the stack: whichever runs after the stack has deleted the popup
    // must not be called on the deleted page.
    struct Counter : public PageListener
    {
        void pageOpening (Page*) override {}
        void pageClosing (Page*) override { ++closings; }
        int closings = 0;
    };

    Counter before, after;
    Owner owner;
    owner.createPopupPage<TestPopup> ("aboutPage", centred, "About");
    auto* popup = owner.getPopupPage (0);
    // Removing and re-adding the owner places it between the two counters in the order the
    // listeners were added.
    popup->removePageListener (&owner);
    popup->addPageListener (&before);
    popup->addPageListener (&owner);
    popup->addPageListener (&after);

    clickClose (popup);

    EXPECT_EQ (owner.getNumPopupPages(), 0);
    EXPECT_EQ (before.closings + after.closings, 1);
}

TEST (PopupStack, APopupThatClosesItselfWhileOpeningLeavesTheStack)
{
    // An alert with nothing to say goes again at once, as the first popup or after a close.
    struct VanishingPopup : public TestPopup
    {
        using TestPopup::TestPopup;
        // Opens and then closes at once, inside the stack's own call to open it.
        void openPage() override
        {
            TestPopup::openPage();
            closePage();
        }
    };

    Owner owner;
    int destroyed = 0;
    owner.createPopupPage<VanishingPopup> ("alertPage", centred, "Alert", &destroyed);

    // As the only popup, it is already gone by the time createPopupPage returns.
    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (owner.getNumPopupPages(), 0);
    EXPECT_EQ (owner.getCurrentPopupPage(), nullptr);

    owner.createPopupPage<TestPopup> ("settingsPage", centred, "Settings", &destroyed);
    owner.createPopupPage<VanishingPopup> ("alertPage", centred, "Alert", &destroyed);
    // Closing the settings page opens the waiting alert, which then removes itself, so three pages
    // have been deleted in total.
    clickClose (owner.getPopupPage (0));

    EXPECT_EQ (destroyed, 3);
    EXPECT_EQ (owner.getNumPopupPages(), 0);
    EXPECT_EQ (owner.getCurrentPopupPage(), nullptr);
    EXPECT_EQ (owner.events, juce::StringArray ({ "open alertPage", "close alertPage", "open settingsPage",
                                                  "close settingsPage", "open alertPage", "close alertPage" }));
}

TEST (PopupStack, APopupMadeWhileAnotherOpensWaitsBehindIt)
{
    // The owner raises an alert while the settings popup is opening: only one popup is open.
    struct AlertingOwner : public Owner
    {
        // Raises an alert from inside the settings page's pageOpening while it is the only popup.
        void pageOpening (Page* p) override
        {
            Owner::pageOpening (p);

            if (p->getName() == "settingsPage" && getNumPopupPages() == 1)
                createPopupPage<TestPopup> ("alertPage", centred, "Alert");
        }
    };

    AlertingOwner owner;
    owner.createPopupPage<TestPopup> ("settingsPage", centred, "Settings");

    // The alert joins the stack and shows, but it is not opened; the settings page stays current.
    ASSERT_EQ (owner.getNumPopupPages(), 2);
    EXPECT_EQ (owner.getCurrentPopupPage(), owner.getPopupPage (0));
    EXPECT_TRUE (owner.getPopupPage (1)->isVisible());
    EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage" }));

    clickClose (owner.getPopupPage (1));
    EXPECT_EQ (owner.getCurrentPopupPage(), owner.getPopupPage (0));
    EXPECT_EQ (owner.events, juce::StringArray ({ "open settingsPage", "close alertPage", "open settingsPage" }));
}

TEST (PopupStack, DestroyingTheStackDeletesPopupsQuietlyAndLeavesTheOwner)
{
    juce::Component owner;
    owner.setSize (400, 300);
    int destroyed = 0;

    {
        // A plain Component owner with the stack in a scope of its own.
        EditorPageBase stack (&owner);
        stack.createPopupPage<TestPopup> ("samplesPage", centred, "Samples", &destroyed);
        stack.createPopupPage<TestPopup> ("appsPage", centred, "Apps", &destroyed);
        // Three children: the overlay and the two popups.
        EXPECT_EQ (owner.getNumChildComponents(), 3);
    }

    // Leaving the scope deletes both popups and removes every child the stack added.
    EXPECT_EQ (destroyed, 2);
    EXPECT_EQ (owner.getNumChildComponents(), 0);

    // Resizing the owner later must not reach the stack that is gone.
    owner.setSize (500, 300);
}

TEST (PopupStack, WithoutAnOwnerNothingIsMade)
{
    int destroyed = 0;
    // With a null owner, no page is added and the destroy counter stays at zero.
    EditorPageBase stack (nullptr);
    stack.createPopupPage<TestPopup> ("alertPage", centred, "Alert", &destroyed);
    EXPECT_EQ (stack.getNumPopupPages(), 0);
    EXPECT_EQ (destroyed, 0);
}

TEST (PopupPage, TitleAreaFollowsTheWindowHeight)
{
    ModernLNF lnf;
    TestPopup popup ("Settings");
    popup.setLookAndFeel (&lnf);
    popup.setSize (600, 500);

    juce::Rectangle<int> area (0, 0, 600, 500);
    // With a 600 by 500 window, the title label takes the top 60 rows, the close button sits 40 by
    // 40 at (550, 10), and the area given loses its top 80 rows.
    popup.createTitleArea (area);

    EXPECT_EQ (popup.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, 600, 60));
    EXPECT_EQ (popup.closeButton.getBounds(), juce::Rectangle<int> (550, 10, 40, 40));
    EXPECT_EQ (area, juce::Rectangle<int> (0, 80, 600, 420));
    EXPECT_EQ (popup.closeButton.getButtonText(), "X");
    EXPECT_EQ (&popup.closeButton.getLookAndFeel(), &lnf);

    // With showTitleArea false, createTitleArea leaves the area unchanged.
    popup.showTitleArea = false;
    juce::Rectangle<int> untouched (0, 0, 600, 500);
    popup.createTitleArea (untouched);
    EXPECT_EQ (untouched, juce::Rectangle<int> (0, 0, 600, 500));
    popup.setLookAndFeel (nullptr);
}

TEST (PopupPage, TitleLabelUnderline)
{
    ModernLNF lnf;
    PopupTitleLabel label;
    label.setSize (400, 60);
    // With no look-and-feel set, the label paints a fixed colour at its centre.
    EXPECT_TRUE (probe::near (probe::snapshot (label).getPixelAt (200, 30), juce::Colour (0xffffc0cb)));

    label.setLookAndFeel (&lnf);

    // Returns the last column of bottom row 59 close to the accent colour, or −1 if there is none.
    const auto accentEnd = [&] (const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        const auto image = probe::snapshot (label);
        int last = -1;

        for (int x = 0; x < 400; ++x)
            if (probe::near (image.getPixelAt (x, 59), lnf.accentColour, 40))
                last = x;

        return last;
    };

    const auto shortEnd = accentEnd ("ab");
    const auto longEnd = accentEnd ("abcdef");
    EXPECT_GE (shortEnd, 15);
    // Four more letters extend the accent by more than 30 pixels, and empty text draws no accent
    // at all.
    EXPECT_GT (longEnd, shortEnd + 30);
    EXPECT_EQ (accentEnd ({}), -1);

    label.setLookAndFeel (nullptr);
}
