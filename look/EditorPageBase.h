#pragma once

#include "Page.h"
#include "PageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The stack of popup pages over an owner component (the main window).

    Popups are made only through createPopupPage. The first popup of an empty stack is opened;
    one made while another is current shows on top without being opened until it is the newest
    one left. A popup closes itself with closePage(); the stack deletes it inside that call and
    opens the newest remaining popup. The dark overlay below the popups hides after every close.
*/
class EditorPageBase : public PageListener,
                       public juce::ComponentListener
{
public:
    using BoundsFunction = std::function<juce::Rectangle<int> (juce::Rectangle<int>)>;

    /** One open popup and how its bounds follow the owner's. */
    struct PopupPageObject
    {
        BoundsFunction boundsFunction;
        std::unique_ptr<Page> page;
    };

    explicit EditorPageBase (juce::Component* owner);
    ~EditorPageBase() override;

    /** Makes a popup of class T (a PopupPage) from the arguments, names it, and shows it over
        the owner with the bounds that boundsFunction gives for the owner's local bounds. */
    template <typename T, typename... Args>
    void createPopupPage (const juce::String& name, BoundsFunction boundsFunction, Args&&... args)
    {
        if (owner == nullptr)
            return;

        auto popup = std::make_unique<T> (std::forward<Args> (args)...);
        showPopupPage (name, std::move (boundsFunction), std::move (popup));
    }

    void pageOpening (Page*) override;
    void pageClosing (Page*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    int getNumPopupPages() const noexcept { return popupPages.size(); }
    Page* getPopupPage (int index) const noexcept { return popupPages[index] != nullptr ? popupPages[index]->page.get() : nullptr; }
    Page* getCurrentPopupPage() const noexcept { return currentPopup != nullptr ? currentPopup->page.get() : nullptr; }
    const juce::Label& getPopupOverlay() const noexcept { return popupOverlay; }

private:
    void showPopupPage (const juce::String& name, BoundsFunction, std::unique_ptr<Page>);

    juce::Component::SafePointer<juce::Component> owner;
    juce::Label popupOverlay;
    PopupPageObject* currentPopup = nullptr;
    juce::OwnedArray<PopupPageObject> popupPages;

    JUCE_DECLARE_NON_COPYABLE (EditorPageBase)
};
