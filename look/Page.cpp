/*
 * Manages a page's visibility and its sub-pages through PageListener notifications. Opening a
 * sub-page makes it call pageOpening on this page, which is how currentSubPage changes. A tab
 * click closes the current sub-page, opens the chosen one, then notifies through switchSubPage.
 * Sub-pages are held by shared pointer under keys given in creation order, and each tab button
 * stores the key it opens in its index property. The palette pointer is refreshed on look-and-feel
 * changes and passed on to the tab buttons and the strip behind them.
 */
#include "Page.h"

#include "Palette.h"

Page::Page()
{
    addAndMakeVisible (pageButtonBack);
}

Page::~Page()
{
    // Sub-pages are shared and may outlive this page: they must not call back into it.
    for (auto& entry : subPages)
        entry.second->removePageListener (this);
}

void Page::notifyPageListeners (void (PageListener::*callback) (Page*))
{
    // The checker watches this component, so if a listener deletes the page the remaining
    // listeners are skipped. self is captured so that each call passes the page pointer.
    const juce::Component::BailOutChecker checker (this);
    auto* self = this;
    pageListeners.callChecked (checker, [self, callback] (PageListener& l) { (l.*callback) (self); });
}

void Page::openPage()
{
    // A listener may delete the page in pageOpening; after that, nothing of the page may be
    // touched.
    const juce::Component::BailOutChecker checker (this);
    notifyPageListeners (&PageListener::pageOpening);

    if (checker.shouldBailOut())
        return;

    setVisible (true);

    // The sub-page's own openPage notifies this page through pageOpening, which lays it out again.
    if (currentSubPage != nullptr)
        currentSubPage->openPage();
}

void Page::closePage()
{
    setVisible (false);

    // Every sub-page is closed, not only the current one, and each notifies its own listeners,
    // this page among them.
    for (auto& entry : subPages)
        entry.second->closePage();

    // This comes last so that a listener which deletes the page leaves nothing of it still to run.
    notifyPageListeners (&PageListener::pageClosing);
}

void Page::switchSubPage()
{
    notifyPageListeners (&PageListener::subPageSwitchedCallback);
}

void Page::pageOpening (Page* page)
{
    if (page == nullptr)
        return;

    // The pointer is not owned; subPages keeps the sub-page alive.
    currentSubPage = page;
    resized();
}

void Page::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
}

void Page::buttonClicked (juce::Button* button)
{
    // Only the clicked tab acts; the radio group switching the others off notifies too.
    if (button->getState() == juce::Button::buttonNormal)
        return;

    // A button without an index property opens the sub-page under key 0.
    const auto found = subPages.find ((int) button->getProperties().getWithDefault ("index", 0));

    if (found == subPages.end())
        return;

    // The current sub-page is closed even when it is the one being opened, so it gets a close
    // followed by an open.
    if (currentSubPage != nullptr)
        currentSubPage->closePage();

    found->second->openPage();
    switchSubPage();
}

void Page::setupPageButtonBounds (juce::Rectangle<int>& area)
{
    // Example: an 800 by 500 area in a 500-high page at ui scale 1. 10 pixels are dropped, and the
    // row is 20 high. The strip behind the row starts 5 pixels above it and is 30 high. Four tabs
    // get 200-pixel cells, narrowed by 2 pixels on each side, and 12 more pixels are dropped
    // below.
    const auto w = area.getWidth();

    area.removeFromTop (area.getHeight() / 50);
    auto row = area.removeFromTop (juce::jmin (area.getHeight(), getHeight() / 25));

    // The gap around the row grows with the ui scale; without a palette it is 5 pixels.
    const auto g = palette != nullptr ? (int) (5.0f * palette->uiScale) : 5;
    pageButtonBack.setBounds (row.getX(), row.getY() - g,
                              juce::jmax (row.getWidth(), 0), juce::jmax (row.getHeight() + 2 * g, 0));

    if (! tabButtons.isEmpty())
    {
        // Integer division can leave a few pixels unused at the right of the row; for example,
        // three tabs in 800 pixels get 266 each.
        const auto cellWidth = w / tabButtons.size();

        for (auto* button : tabButtons)
            button->setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), cellWidth)).reduced (w / 400, 0));
    }

    area.removeFromTop (juce::jmin (area.getHeight(), getHeight() / 40));
}

void Page::createSubPage (std::shared_ptr<Page> page, int)
{
    jassert (page != nullptr);
    // Keys follow creation order (the first sub-page is 0, the next 1, and so on), and tab button
    // indices refer to these keys.
    const auto key = (int) subPages.size();

    if (subPages.find (key) != subPages.end())
        return;

    // Added hidden; it only shows once opened.
    addChildComponent (page.get());
    page->setName ("subPage");
    // This page listens so that the sub-page's opening updates currentSubPage.
    page->addPageListener (this);
    subPages.emplace (key, std::move (page));
}

void Page::createSubPageButton (const juce::String& text, int index)
{
    auto* button = tabButtons.add (std::make_unique<juce::TextButton>());
    addAndMakeVisible (button);
    button->setButtonText (text);
    // palette may still be null here; lookAndFeelChanged sets it again on every tab button.
    button->setLookAndFeel (palette);
    // All tabs share radio group 1, so switching one on switches the rest off.
    button->setRadioGroupId (1);
    button->setClickingTogglesState (true);
    button->getProperties().set ("index", index);
    button->getProperties().set ("styleType", "underline");
    button->addListener (this);
}

void Page::parentHierarchyChanged()
{
    // Kept once found, so a later move under another editor is not picked up.
    if (parentEditor == nullptr)
        parentEditor = findParentComponentOfClass<juce::AudioProcessorEditor>();
}

void Page::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    // Without a palette, the tab buttons and strip keep their previous look-and-feel.
    if (palette == nullptr)
        return;

    for (auto* button : tabButtons)
        button->setLookAndFeel (palette);

    pageButtonBack.setLookAndFeel (palette);
}

void Page::paint (juce::Graphics&)
{
}
