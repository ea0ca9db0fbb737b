#pragma once

#include "IDropShadowCapable.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A read-only rich-text display built from styled runs. Every run is remembered, so that the
    content can be rebuilt when the editor's size changes and heights given as a fraction of the
    editor's height stay proportional. */
class KVTextEditor : public juce::TextEditor,
                     public IDropShadowCapable
{
public:
    /** One styled run of text. */
    struct StylizedTextPlaceholder
    {
        juce::String text;
        int fontIndex = 0;    ///< 0 main, 1 bold, 2 demi-bold, 3 symbol face; else the default font
        int colourIndex = 0;  ///< 0 text, 1 bright text, 2 accent, 3 accent 2, 4 control, 5 control 2, 6 dark control; else white
        float size = 0.0f;    ///< (0, 1]: fraction of the editor's height; > 1: points times the ui scale; <= 0: the font's own
    };

    KVTextEditor();
    ~KVTextEditor() override;

    /** Records the run and inserts it at the caret. Owners call it once per run, in reading order. */
    void insertTextAtCaret (const StylizedTextPlaceholder& run);

    /** Inserts one run at the caret without recording it. */
    void internalInsertTextAtCaret (const StylizedTextPlaceholder& run);

    /** Removes all text and inserts every recorded run again. */
    void rebuildContent();

    void resized() override;
    void lookAndFeelChanged() override;

    const juce::Array<StylizedTextPlaceholder>& getRuns() const noexcept { return placeholders; }

private:
    juce::Font fontFor (int fontIndex) const;
    juce::Colour colourFor (int colourIndex) const;

    juce::Array<StylizedTextPlaceholder> placeholders;
    bool hasSizedRun = false;
    Palette* palette = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KVTextEditor)
};
