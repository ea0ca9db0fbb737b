/*
 * Tests Page's open and close notifications, its tabbed sub-pages and the layout of its tab row.
 * Recorder logs each PageListener callback with the page name and whether the page was visible at
 * that moment. This lets the tests check that listeners hear of an opening before the page shows
 * and of a closing after it hides. The TabbedPage fixture builds a parent with three sub-pages and
 * one tab button per index, and logs the parent and the sub-pages separately. It drives the tabs
 * with real clicks followed by painting and a message-loop pump. Further tests cover layout sizes
 * under ModernLNF, the background fallback colour and finding the enclosing AudioProcessorEditor.
 */
#include "Probe.h"

#include <ModernLNF.h>
#include <Page.h>

namespace
{
    /** Writes what it hears, with whether the page was visible at that moment. */
    struct Recorder : public PageListener
    {
        juce::StringArray events;

        // Visibility is read inside the callback, which is what tells notify-before-show from
        // notify-after-show.
        void pageOpening (Page* p) override { events.add ("open " + p->getName() + (p->isVisible() ? " shown" : " hidden")); }
        void pageClosing (Page* p) override { events.add ("close " + p->getName() + (p->isVisible() ? " shown" : " hidden")); }
        void subPageSwitchedCallback (Page* p) override { events.add ("switch " + p->getName()); }
    };

    struct LayoutCountingPage : public Page
    {
        // Counts calls to resized; because the override does not call Page's own resized, only the
        // count is meaningful here, not the children's bounds.
        int layouts = 0;
        void resized() override { ++layouts; }
    };

    struct TabbedPage : public ::testing::Test
    {
        TabbedPage()
        {
            page.setName ("parent");
            page.setSize (800, 1000);

            for (int i = 0; i < 3; ++i)
            {
                // The parent takes shared ownership. subs keeps raw pointers in creation order, so
                // subs[i] belongs to the button created with index i.
                auto sub = std::make_shared<Page>();
                subs.push_back (sub.get());
                page.createSubPage (sub);
                // All three sub-pages report to one subRecorder and share one name, so the tests
                // compare the order of their events rather than which page sent them.
                subs.back()->addPageListener (&subRecorder);
                page.createSubPageButton ("Tab " + juce::String (i), i);
            }

            // Each sub-page gets a distinct component ID, since their names are all the same.
            for (int i = 0; i < 3; ++i)
                subs[(size_t) i]->setComponentID (juce::String (i));

            page.addPageListener (&recorder);
        }

        void click (int index)
        {
            // triggerClick only posts the click, so the 20 ms pump lets it run.
            page.getTabButtons()[index]->triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

            // A clicked button flashes down until it has been painted, as it is on screen.
            for (auto* button : page.getTabButtons())
                probe::snapshot (*button);

            // A longer 150 ms pump then lets whatever the switch posted finish before the checks.
            pumpUntilDone();
        }

        // Static so that tests can also pump after a change made without a click.
        static void pumpUntilDone() { juce::MessageManager::getInstance()->runDispatchLoopUntil (150); }

        LayoutCountingPage page;
        std::vector<Page*> subs;
        Recorder recorder, subRecorder;
    };
}

TEST (Page, OpenNotifiesBeforeShowingAndCloseAfterHiding)
{
    Page page;
    page.setName ("p");
    Recorder recorder;
    page.addPageListener (&recorder);

    // Both events log hidden: listeners run before the page is shown on open and after it is
    // hidden on close.
    page.openPage();
    EXPECT_TRUE (page.isVisible());
    page.closePage();
    EXPECT_FALSE (page.isVisible());

    EXPECT_EQ (recorder.events, juce::StringArray ({ "open p hidden", "close p hidden" }));
}

TEST_F (TabbedPage, SubPagesAreHiddenNamedAndKeyedInOrder)
{
    for (auto* sub : subs)
    {
        EXPECT_FALSE (sub->isVisible());
        EXPECT_EQ (sub->getName(), "subPage");
        EXPECT_EQ (sub->getParentComponent(), &page);
    }

    // Adding sub-pages makes none of them current.
    EXPECT_EQ (page.getCurrentSubPage(), nullptr);

    for (auto* b : page.getTabButtons())
    {
        EXPECT_TRUE (b->isVisible());
        EXPECT_EQ (b->getProperties()["styleType"].toString(), "underline");
        // All tab buttons share radio group 1, so turning one on turns the others off.
        EXPECT_EQ (b->getRadioGroupId(), 1);
    }
}

TEST_F (TabbedPage, ClickingATabSwitchesOnceAndLaysOut)
{
    page.openPage();
    EXPECT_EQ (page.getCurrentSubPage(), nullptr);   // no current sub-page: none opens

    const auto layoutsBefore = page.layouts;
    click (0);
    EXPECT_EQ (page.getCurrentSubPage(), subs[0]);
    EXPECT_TRUE (subs[0]->isVisible());
    // The switch lays out the parent again, which the resized count shows.
    EXPECT_GT (page.layouts, layoutsBefore);

    recorder.events.clear();
    subRecorder.events.clear();
    // Moving from tab 0 to tab 2, the parent hears one switch. The old sub-page closes before the
    // new one opens, and both log hidden because of the notify order checked above.
    click (2);

    EXPECT_EQ (page.getCurrentSubPage(), subs[2]);
    EXPECT_FALSE (subs[0]->isVisible());
    EXPECT_TRUE (subs[2]->isVisible());
    EXPECT_EQ (recorder.events, juce::StringArray ({ "switch parent" })) << recorder.events.joinIntoString (",");   // the radio switch-off does not act
    EXPECT_EQ (subRecorder.events, juce::StringArray ({ "close subPage hidden", "open subPage hidden" })) << subRecorder.events.joinIntoString (",");

    // Clicking the tab already shown closes and reopens it.
    subRecorder.events.clear();
    recorder.events.clear();
    click (2);
    EXPECT_EQ (subRecorder.events, juce::StringArray ({ "close subPage hidden", "open subPage hidden" }));
    EXPECT_EQ (recorder.events, juce::StringArray ({ "switch parent" }));
}

TEST_F (TabbedPage, ToggleStateFromCodeDoesNotSwitch)
{
    page.openPage();
    // Setting the toggle state from code, even with a notification, must not switch pages; only
    // clicks do.
    page.getTabButtons()[1]->setToggleState (true, juce::sendNotification);
    pumpUntilDone();
    EXPECT_EQ (page.getCurrentSubPage(), nullptr);
    EXPECT_FALSE (recorder.events.contains ("switch parent"));
}

TEST_F (TabbedPage, ATabWithoutASubPageIsIgnored)
{
    // Index 7 has no sub-page. This is the fourth button, so click (3) presses it.
    page.createSubPageButton ("Nothing", 7);
    page.openPage();
    click (0);
    recorder.events.clear();
    click (3);
    EXPECT_EQ (page.getCurrentSubPage(), subs[0]);
    // No switch event is logged and tab 0 stays current.
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (TabbedPage, ReopeningOpensTheCurrentSubPageAndClosingClosesAll)
{
    page.openPage();
    click (1);
    // Closing the parent also hides the current sub-page, and the parent's own close is the last
    // event logged.
    page.closePage();
    EXPECT_FALSE (subs[1]->isVisible());
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "close parent hidden");

    // Reopening shows the sub-page that was current before the close, and only that one.
    page.openPage();
    EXPECT_TRUE (subs[1]->isVisible());
    EXPECT_FALSE (subs[0]->isVisible());
}

TEST (Page, TabRowLayout)
{
    ModernLNF lnf;

    struct Case
    {
        int tabs;
    };
    // With 0 tabs and with 2 tabs the row takes the same space, so the area left for content is
    // the same in both cases.
    for (const auto& c : { Case { 0 }, Case { 2 } })
    {
        Page page;
        page.setLookAndFeel (&lnf);
        page.setSize (800, 1000);

        for (int i = 0; i < c.tabs; ++i)
        {
            page.createSubPage (std::make_shared<Page>());
            page.createSubPageButton ("T", i);
        }

        juce::Rectangle<int> area (0, 0, 800, 1000);
        // Takes the area by reference and cuts the tab row off its top.
        page.setupPageButtonBounds (area);

        // Margin 20, row 40, gap 25.
        EXPECT_EQ (area, juce::Rectangle<int> (0, 85, 800, 915));
        // The button background spans y 15 to 65, which is the 40-pixel row at y 20 grown by 5
        // above and below, across the full width.
        EXPECT_EQ (page.getPageButtonBack().getBounds(), juce::Rectangle<int> (0, 15, 800, 50));

        if (c.tabs == 2)
        {
            // Two tabs split 800 into halves of 400, each inset by 2 on both sides: 2 to 398 and
            // 402 to 798.
            EXPECT_EQ (page.getTabButtons()[0]->getBounds(), juce::Rectangle<int> (2, 20, 396, 40));
            EXPECT_EQ (page.getTabButtons()[1]->getBounds(), juce::Rectangle<int> (402, 20, 396, 40));
            // Tab buttons take the page's look-and-feel through their parent.
            EXPECT_EQ (&page.getTabButtons()[0]->getLookAndFeel(), &lnf);
        }

        page.setLookAndFeel (nullptr);
    }
}

TEST (Page, ButtonBackDrawsPinkWithoutAPalette)
{
    Page page;
    page.setSize (100, 100);
    page.getPageButtonBack().setBounds (0, 0, 100, 20);
    // With no palette look-and-feel the background is the fixed pink; pixel (50, 10) lies inside
    // the 0 to 20 band set above.
    EXPECT_TRUE (probe::near (probe::snapshot (page).getPixelAt (50, 10), juce::Colour (0xffffc0cb)));

    ModernLNF lnf;
    page.setLookAndFeel (&lnf);
    // Under ModernLNF the same band takes the palette's controlColour.
    EXPECT_TRUE (probe::near (probe::snapshot (page).getPixelAt (50, 10), lnf.controlColour));
    page.setLookAndFeel (nullptr);
}

TEST (Page, FindsItsEnclosingEditor)
{
    // A minimal AudioProcessor that overrides every pure virtual, only so that an editor can be
    // built around it.
    struct Processor : public juce::AudioProcessor
    {
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } processor;

    struct Editor : public juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    } editor (processor);

    juce::Component middle;
    Page page;
    middle.addAndMakeVisible (page);
    // With only a plain Component above it, no editor is found. Once middle is added to the
    // editor, the search walks up two levels and finds it.
    EXPECT_EQ (page.getParentEditor(), nullptr);
    editor.addAndMakeVisible (middle);
    EXPECT_EQ (page.getParentEditor(), &editor);
}
