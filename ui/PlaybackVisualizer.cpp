#include "PlaybackVisualizer.h"

#include "Palette.h"

#include <cmath>

PlaybackVisualizer::PlaybackVisualizer (NewProjectAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    startTimer (frameIntervalMs);
}

PlaybackVisualizer::~PlaybackVisualizer()
{
    stopTimer();
}

void PlaybackVisualizer::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}

void PlaybackVisualizer::timerCallback()
{
    // Only channel 0 is drawn. The copy follows the processor's block size, which changes only
    // when the audio device is prepared again; keeping the memory makes the usual tick allocation-free.
    const auto frames = juce::jmax (0, processor.getBlockSize());

    if (buffer.getNumSamples() != frames || buffer.getNumChannels() != 1)
        buffer.setSize (1, frames, false, true, true);

    processor.copyLastCapturedBlock (buffer);
    repaint();
}

void PlaybackVisualizer::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->accentColour);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto n = buffer.getNumSamples();

    // Lines are filled as rectangles: the same shape as a stroked vertical or horizontal line
    // without building a path per line.
    if (n < 1)
    {
        g.fillRect (juce::Rectangle<float> (0.0f, (float) (getHeight() / 2) - 1.0f, w, 2.0f));
        return;
    }

    const auto step = w / (float) n;
    const auto thickness = 0.8f * step;
    const auto* samples = buffer.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        // Beyond full scale the line would only run past the edges: clamping keeps the picture
        // and keeps infinities out of the rasteriser.
        const auto sample = samples[i];
        auto v = (std::isnan (sample) ? 0.0f : juce::jmin (std::abs (sample), 1.0f)) * h;
        v = juce::jmax (v, 0.0125f * h) * 0.5f;
        const auto x = (float) i * step + step * 0.5f;
        g.fillRect (juce::Rectangle<float> (x - thickness * 0.5f, h * 0.5f - v, thickness, 2.0f * v));
    }
}
