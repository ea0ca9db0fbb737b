#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

class WebKitView;

/** Places a native web view in the JUCE component tree through an XEmbed host window.

    The view's plug is made on the first timer tick after setView: GDK ends the process on an
    X error, and the host window must exist on the X server first. The XEmbed host follows only
    its own bounds and ignores JUCE's visibility, so this component keeps it placed when any
    parent moves and maps or unmaps it when it is shown or hidden. A click in the page gives
    this component keyboard focus, so typed keys reach the page; the page has the focus (and
    shows its caret) exactly while this component's host has it.
*/
class NativeViewHost : public juce::Component,
                       private juce::ComponentMovementWatcher,
                       private juce::Timer
{
public:
    NativeViewHost();
    ~NativeViewHost() override;

    /** Hosts the view (not owned; it must outlive this component). nullptr hosts nothing. */
    void setView (WebKitView* viewToHost);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void updateMapping();

    class Embed;

    WebKitView* view = nullptr;
    std::unique_ptr<Embed> embed;
    bool embedded = false;

    JUCE_DECLARE_NON_COPYABLE (NativeViewHost)
};
