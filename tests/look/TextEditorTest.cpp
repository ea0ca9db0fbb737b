/*
 * Checks KVTextEditor runs, each inserted as text, a font index, a colour index and a size. A size
 * such as 0.03 is a fraction of the editor's height, a size above 1 is in points, and a zero or
 * negative size leaves the run unsized. When the editor is resized, sized runs are rebuilt, which
 * drops any text added through the base TextEditor.
 */
#include "Probe.h"

#include <Fonts.h>
#include <KVTextEditor.h>
#include <ModernLNF.h>

namespace
{
    // The height of every pixel that differs from transparent by more than the probe's tolerance
    // of 40.
    int inkHeight (KVTextEditor& editor)
    {
        return probe::inkBounds (probe::snapshot (editor)).getHeight();
    }
}

TEST (KVTextEditor, RelativeRunsFollowTheEditorsHeight)
{
    ModernLNF lnf;
    KVTextEditor editor;
    editor.setLookAndFeel (&lnf);
    editor.setMultiLine (true);
    editor.setReadOnly (true);
    // A transparent background and outline leave only the glyph's ink to measure.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setSize (600, 500);

    // 0.03 of the editor's height: 15 pixels of text, then 30 after the editor doubled.
    editor.insertTextAtCaret ({ "H", 0, 1, 0.03f });
    const auto before = inkHeight (editor);

    editor.setSize (600, 1000);
    const auto after = inkHeight (editor);

    EXPECT_EQ (editor.getText(), "H");
    EXPECT_EQ (editor.getRuns().size(), 1);
    EXPECT_NEAR (before, 11, 2);          // the capital's height in a 15-pixel face
    // Doubling the editor's height doubles the glyph's ink height, within 2 pixels.
    EXPECT_NEAR (after, 2 * before, 2);

    editor.setLookAndFeel (nullptr);
}

TEST (KVTextEditor, OnlySizedRunsRebuildAndARebuildDropsOtherText)
{
    struct Case
    {
        float firstSize, secondSize;
        const char* afterResize;
    };
    const Case cases[] = {
        { 0.1f, 0.0f, "AB" },      // a relative run: rebuilt, the text added another way is gone
        { 30.0f, 0.0f, "AB" },     // an absolute run counts as sized too
        { 0.0f, -2.0f, "ABC" },    // nothing sized: never rebuilt
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.afterResize);
        ModernLNF lnf;
        KVTextEditor editor;
        editor.setLookAndFeel (&lnf);
        editor.setSize (400, 200);

        editor.insertTextAtCaret ({ "A", 0, 0, c.firstSize });
        editor.insertTextAtCaret ({ "B", 1, 1, c.secondSize });
        // Calling the base TextEditor overload adds C without a run, so a rebuild has nothing to
        // restore it from.
        editor.juce::TextEditor::insertTextAtCaret ("C");
        EXPECT_EQ (editor.getText(), "ABC");

        editor.setSize (400, 300);
        EXPECT_EQ (editor.getText(), c.afterResize);
        editor.setLookAndFeel (nullptr);
    }
}

TEST (KVTextEditor, FontAndColourIndexes)
{
    ModernLNF lnf;

    struct Case
    {
        int fontIndex;
        int colourIndex;
        bool palette;
        juce::String family;
        juce::Colour colour;
    };
    // The font index picks the family and the colour index the palette colour; font index 7 gets
    // the default font, colour index 9 gets white, and without the look-and-feel neither index has
    // any effect.
    const Case cases[] = {
        { 0, 0, true, "Inter", lnf.textColour },
        { 1, 1, true, "Inter", lnf.brightTextColour },
        { 2, 2, true, "Roboto", lnf.accentColour },
        { 3, 3, true, "D050000L", lnf.accentColour2 },
        { 7, 6, true, juce::Font().getTypefacePtr()->getName(), lnf.darkControlColour },
        { 0, 9, true, "Inter", juce::Colours::white },
        { 1, 1, false, juce::Font().getTypefacePtr()->getName(), juce::Colours::white },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fontIndex << "/" << c.colourIndex << "/" << c.palette);
        KVTextEditor editor;

        if (c.palette)
            editor.setLookAndFeel (&lnf);

        editor.setSize (300, 100);
        editor.insertTextAtCaret ({ "x", c.fontIndex, c.colourIndex, 40.0f });

        EXPECT_EQ (editor.getFont().getTypefacePtr()->getName(), c.family);
        EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), c.colour);

        // Above 1 the size is points times the ui scale, with a palette only.
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), c.palette ? 40.0f : juce::Font().getHeight());
        editor.setLookAndFeel (nullptr);
    }
}
