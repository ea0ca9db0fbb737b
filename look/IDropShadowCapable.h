#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shadow a widget would like under it. */
struct DropShadowProperties
{
    juce::Colour colour { juce::Colours::black };
    float radius = 9.0f, spread = 10.0f, opacity = 0.3f, blur = 7.0f, offsetX = -2.0f, offsetY = 4.0f;
};

/** A widget that can ask for a drop shadow. It keeps the wish and the shadow's properties; no
    shadow is drawn in this program yet. */
class IDropShadowCapable
{
public:
    virtual ~IDropShadowCapable() = default;

    virtual bool requiresDropShadow() const { return wantsDropShadow; }
    virtual void setWantsDropShadow (bool shouldHaveOne) { wantsDropShadow = shouldHaveOne; }
    virtual DropShadowProperties* getDropShadowProperties() { return &dropShadowProperties; }

private:
    bool wantsDropShadow = true;
    DropShadowProperties dropShadowProperties;
};
