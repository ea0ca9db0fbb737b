#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One bookmark of the side bar: a square button showing the site's icon, darkened while
    pressed. A left click clicks the button; a right click calls onRightClick with the uuid.
*/
class FaviconButton : public juce::Button
{
public:
    FaviconButton (const juce::String& url, const juce::String& uuid, const juce::File& iconFile, juce::Image icon);
    ~FaviconButton() override;

    const juce::String& getUrl() const noexcept { return url; }
    const juce::String& getUuid() const noexcept { return uuid; }
    const juce::Image& getIcon() const noexcept { return icon; }

    /** A copy with red, green and blue each lowered by 75 (stopped at 0), alpha untouched.
        Images that are neither RGB nor ARGB are copied unchanged. */
    static juce::Image makeDarkenedCopy (const juce::Image&);

    std::function<void (const juce::String& uuid)> onRightClick;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** A click with the given mouse buttons: the left one clicks, the right one calls onRightClick. */
    void internalClickCallback (const juce::ModifierKeys&) override;

private:
    juce::Image icon, darkenedIcon;
    juce::File iconFile;
    juce::String url, uuid;

    JUCE_DECLARE_NON_COPYABLE (FaviconButton)
};
