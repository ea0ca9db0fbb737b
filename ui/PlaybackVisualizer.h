#pragma once

#include "NewProjectAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A live picture of the captured sound: one vertical line per sample of the processor's most
    recently captured block (channel 0), redrawn about 30 times a second.

    It keeps its own copy of the block, sized like the processor's block and refreshed on every
    tick, so the audio thread never waits for the picture and drawing allocates nothing. */
class PlaybackVisualizer : public juce::Component,
                           public juce::Timer
{
public:
    /** The tick, started at construction. */
    static constexpr int frameIntervalMs = 33;

    explicit PlaybackVisualizer (NewProjectAudioProcessor&);
    ~PlaybackVisualizer() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;

    /** Copies the processor's latest block and repaints. */
    void timerCallback() override;

    /** The block as last copied from the processor. */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

private:
    NewProjectAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    Palette* palette = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackVisualizer)
};
