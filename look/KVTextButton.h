#pragma once

#include "IDropShadowCapable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A text button drawn by the palette in its own font. Owners assign to font (e.g. a copy of a
    palette font at another height); a default-constructed font means the palette's main font. */
class KVTextButton : public juce::TextButton,
                     public IDropShadowCapable
{
public:
    using juce::TextButton::TextButton;
    ~KVTextButton() override;

    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVTextButton)
};
