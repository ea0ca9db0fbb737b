/*
 * Keeps a stack of popup pages over the owner. showPopupPage adds each popup as a child of the
 * owner, and opens it only when no popup is current. pageClosing deletes the closing popup and
 * opens the newest one left. componentMovedOrResized lays out every popup again from its bounds
 * function, because this object listens to the owner's moves and resizes.
 */
#include "EditorPageBase.h"

EditorPageBase::EditorPageBase (juce::Component* ownerToUse)
    : owner (ownerToUse)
{
    // A mostly see-through black label that dims the owner under the popups; addChildComponent
    // adds it hidden.
    popupOverlay.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0xbf));

    // Without an owner nothing is registered or added, and createPopupPage returns before it makes
    // any popup.
    if (owner != nullptr)
    {
        owner->addComponentListener (this);
        owner->addChildComponent (popupOverlay);
    }
}

EditorPageBase::~EditorPageBase()
{
    // owner is a SafePointer, so an owner deleted first is skipped here.
    if (owner != nullptr)
        owner->removeComponentListener (this);

    // Remaining popups go without notifications.
    currentPopup = nullptr;
    popupPages.clear();
}

void EditorPageBase::showPopupPage (const juce::String& name, BoundsFunction boundsFunction, std::unique_ptr<Page> popup)
{
    // Always-on-top keeps each popup above the owner's other children, the overlay among them.
    popup->setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    popup->setAlwaysOnTop (true);
    popup->setOpaque (false);
    popup->addPageListener (this);
    popup->setName (name);

    popupOverlay.setVisible (true);
    popupOverlay.setBounds (owner->getLocalBounds());

    owner->addAndMakeVisible (popup.get());
    auto* object = popupPages.add (new PopupPageObject { std::move (boundsFunction), std::move (popup) });

    // Current before it opens: a popup made while this one opens stays unopened behind it, and
    // one that closes itself while opening leaves the stack through pageClosing like any other.
    if (currentPopup == nullptr)
    {
        currentPopup = object;
        object->page->openPage();
    }

    // Lays out the new popup at once, as if the owner had just been resized.
    componentMovedOrResized (*owner, true, true);
}

void EditorPageBase::pageOpening (Page*)
{
}

void EditorPageBase::pageClosing (Page* page)
{
    auto* object = [&]() -> PopupPageObject*
    {
        for (auto* o : popupPages)
            if (o->page.get() == page)
                return o;

        return nullptr;
    }();

    // A page that is not in the stack leaves everything as it was.
    if (object == nullptr)
        return;

    // The page is deleted here, inside the closePage call that led to this notification.
    object->page.reset();
    popupOverlay.setVisible (false);
    popupPages.removeObject (object);
    currentPopup = nullptr;

    // With A opened and B made while A was current, closing A opens B here.
    if (auto* newest = popupPages.getLast())
    {
        currentPopup = newest;
        newest->page->openPage();
    }
}

void EditorPageBase::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (owner == nullptr)
        return;

    popupOverlay.setBounds (owner->getLocalBounds());
    // Bounds functions get the owner's size placed at (0, 0): an 800 by 600 owner passes 0, 0,
    // 800, 600 wherever it sits.
    const juce::Rectangle<int> area (component.getWidth(), component.getHeight());

    for (auto* object : popupPages)
        object->page->setBounds (object->boundsFunction (area));
}
