#include "NativeViewHost.h"

#include "../platform/WebKitView.h"

/** The XEmbed host, passing its keyboard focus on to the page. */
class NativeViewHost::Embed : public juce::XEmbedComponent
{
public:
    explicit Embed (WebKitView& viewToFocus)
        : juce::XEmbedComponent (true, false),
          view (viewToFocus)
    {
    }

private:
    void focusGained (FocusChangeType cause) override
    {
        juce::XEmbedComponent::focusGained (cause);
        view.setFocused (true);
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::XEmbedComponent::focusLost (cause);
        view.setFocused (false);
    }

    WebKitView& view;
};

NativeViewHost::NativeViewHost()
    : juce::ComponentMovementWatcher (this)
{
}

NativeViewHost::~NativeViewHost()
{
    if (view != nullptr)
        view->onPressed = nullptr;

    // The XEmbed host lets go of the plug before the view (and its plug) is destroyed.
    embed.reset();
}

void NativeViewHost::setView (WebKitView* viewToHost)
{
    // The view hosted so far goes first: no plug is made for it any more, its plug is let go
    // with the XEmbed host, and its clicks no longer reach this component.
    stopTimer();

    if (view != nullptr)
        view->onPressed = nullptr;

    embedded = false;
    embed.reset();
    view = viewToHost;

    if (view == nullptr)
        return;

    embed = std::make_unique<Embed> (*view);
    addAndMakeVisible (*embed);
    resized();

    view->onPressed = [safeThis = juce::Component::SafePointer<NativeViewHost> (this)]
    {
        if (safeThis != nullptr)
            safeThis->embed->grabKeyboardFocus();
    };

    startTimer (1);
}

void NativeViewHost::paint (juce::Graphics& g)
{
    // Seen only where no native view covers the area, such as without a display.
    g.fillAll (juce::Colours::black);
}

void NativeViewHost::resized()
{
    if (embed != nullptr)
        embed->setBounds (getLocalBounds());
}

void NativeViewHost::timerCallback()
{
    stopTimer();
    view->embedInto (embed->getHostWindowID());
    embedded = true;
    updateMapping();
}

void NativeViewHost::componentMovedOrResized (bool, bool)
{
    if (embed != nullptr)
        embed->updateEmbeddedBounds();
}

void NativeViewHost::componentPeerChanged()
{
    // The XEmbed host maps its window whenever it moves to a new peer; hidden stays hidden.
    juce::Component::SafePointer<NativeViewHost> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->updateMapping();
    });
}

void NativeViewHost::componentVisibilityChanged()
{
    updateMapping();
}

void NativeViewHost::updateMapping()
{
    if (embedded && getPeer() != nullptr)
        WebKitView::setWindowMapped (embed->getHostWindowID(), isShowing());
}
