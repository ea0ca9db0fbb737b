#pragma once

#include "Palette.h"

/** The program's one theme: the dark palette with its yellow accent. The main window owns the
    only instance and makes it the default look-and-feel. */
class ModernLNF : public Palette
{
public:
    ModernLNF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModernLNF)
};
