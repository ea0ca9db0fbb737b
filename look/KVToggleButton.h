#pragma once

#include "IDropShadowCapable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch; the palette shows onText or offText after the state's dot. */
class KVToggleButton : public juce::ToggleButton,
                       public IDropShadowCapable
{
public:
    using juce::ToggleButton::ToggleButton;
    ~KVToggleButton() override;

    juce::String onText { "ON" };
    juce::String offText { "OFF" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVToggleButton)
};
