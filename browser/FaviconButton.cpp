/*
 * Draws one bookmark as its icon, inset in the button, and routes clicks by mouse button. A
 * darkened copy of the icon is made once at construction and drawn while the button is held down.
 */
#include "FaviconButton.h"

// darkenedIcon is made from icon; this works because icon is declared first in the class and so is
// initialised before it.
FaviconButton::FaviconButton (const juce::String& bookmarkUrl, const juce::String& bookmarkUuid,
                              const juce::File& file, juce::Image iconImage)
    : juce::Button ("FaviconButton"),
      icon (std::move (iconImage)),
      darkenedIcon (makeDarkenedCopy (icon)),
      iconFile (file),
      url (bookmarkUrl),
      uuid (bookmarkUuid)
{
    setTooltip (url);
}

FaviconButton::~FaviconButton() = default;

juce::Image FaviconButton::makeDarkenedCopy (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    // Works on a copy, so the icon passed in stays as it was; a pixel (100, 50, 30) becomes (25,
    // 0, 0).
    auto copy = source.createCopy();

    // Other formats, such as single-channel images, come back unchanged.
    if (! copy.isRGB() && ! copy.isARGB())
        return copy;

    constexpr int brightness = -75;
    const auto lower = [] (juce::uint8 v) { return (juce::uint8) juce::jmax (0, (int) v + brightness); };

    juce::Image::BitmapData pixels (copy, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x, y, juce::Colour (lower (c.getRed()), lower (c.getGreen()), lower (c.getBlue()), c.getAlpha()));
        }
    }

    return copy;
}

void FaviconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (! icon.isValid())
        return;

    const auto h = getHeight();
    // With h = 40 the inset is 10 normally, 8 when highlighted and (int) (40 / 4.75) = 8 when
    // down, so the icon grows under the mouse.
    const auto d = down ? (int) ((double) h / 4.75) : (highlighted ? h / 5 : h / 4);

    g.drawImage (down ? darkenedIcon : icon,
                 juce::Rectangle<int> (d, d, juce::jmax (getWidth() - 2 * d, 0), juce::jmax (h - 2 * d, 0)).toFloat(),
                 juce::RectanglePlacement::stretchToFit);
}

void FaviconButton::internalClickCallback (const juce::ModifierKeys& mods)
{
    // A right click returns before the base class, so onClick never runs for it; with no handler
    // set, it does nothing.
    if (mods.isRightButtonDown())
    {
        if (onRightClick != nullptr)
            onRightClick (uuid);

        return;
    }

    // Clicks with other mouse buttons do nothing.
    if (mods.isLeftButtonDown())
        juce::Button::internalClickCallback (mods);
}
