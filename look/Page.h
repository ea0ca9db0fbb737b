#pragma once

#include "Icons.h"
#include "PageButtonBack.h"
#include "PageListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

class Palette;

/** A part of the interface that can be opened and closed, tells its listeners when, and can hold
    sub-pages that a row of tab buttons switches between.

    Listeners may delete the page from inside pageClosing: the page touches nothing of its own
    after that notification, and stops notifying once it has been deleted.
*/
class Page : public juce::Component,
             public juce::ValueTree::Listener,
             public juce::Button::Listener,
             public PageListener
{
public:
    Page();
    ~Page() override;

    /** Tells the listeners, shows the page, then opens its current sub-page. */
    virtual void openPage();
    /** Hides the page, closes its sub-pages in key order, then tells the listeners. */
    virtual void closePage();
    virtual void switchSubPage();

    /** A sub-page is opening: it becomes the current one and is laid out. */
    void pageOpening (Page*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void buttonClicked (juce::Button*) override;

    /** Lays the tab row out at the top of the area and removes it from the area. */
    virtual void setupPageButtonBounds (juce::Rectangle<int>& area);

    void addPageListener (PageListener* l) { pageListeners.add (l); }
    void removePageListener (PageListener* l) { pageListeners.remove (l); }

    /** Adds a hidden sub-page under the next free key (0, 1, 2 ...); this page hears it. */
    void createSubPage (std::shared_ptr<Page> page, int unused = 0);
    /** Adds a visible underlined tab button that opens the sub-page with the given key. */
    void createSubPageButton (const juce::String& text, int index);

    Page* getCurrentSubPage() const noexcept { return currentSubPage; }
    const juce::OwnedArray<juce::TextButton>& getTabButtons() const noexcept { return tabButtons; }
    juce::Component& getPageButtonBack() noexcept { return pageButtonBack; }
    juce::AudioProcessorEditor* getParentEditor() const noexcept { return parentEditor; }

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

protected:
    /** Calls every page listener, stopping if one of them deletes this page. */
    void notifyPageListeners (void (PageListener::*callback) (Page*));

    juce::SharedResourcePointer<Icons> icons;
    juce::ListenerList<PageListener> pageListeners;
    PageButtonBack pageButtonBack;
    Palette* palette = nullptr;
    Page* currentSubPage = nullptr;
    std::map<int, std::shared_ptr<Page>> subPages;
    juce::OwnedArray<juce::TextButton> tabButtons;
    juce::AudioProcessorEditor* parentEditor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
