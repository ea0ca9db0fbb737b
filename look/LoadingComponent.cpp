/*
 * Draws a palette-coloured spinner shape, rotated by a frame counter that a timer moves on about
 * thirty times a second. start begins the timer, and paint draws nothing while the timer is
 * stopped. The frame is kept when the timer stops, so a restart goes on from the same angle. The
 * shape takes its fill from the palette whenever the look-and-feel changes.
 */
#include "LoadingComponent.h"

#include "Icons.h"
#include "Palette.h"

LoadingComponent::LoadingComponent()
    : spinnerDrawable (Icons::createSpinnerDrawable())
{
    // Only the outline path is kept; the fill is set later from the palette.
    spinnerShape.setPath (spinnerDrawable->getOutlineAsPath());
}

LoadingComponent::~LoadingComponent() = default;

void LoadingComponent::start()
{
    startTimer (stepIntervalMs);
}

void LoadingComponent::timerCallback()
{
    // repaint only schedules a paint, so the wrap below runs first and paints only ever see frames
    // 0 to 30.
    ++frame;
    repaint();

    if (frame > lastFrame)
        frame = 0;
}

void LoadingComponent::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette != nullptr)
        spinnerShape.setFill (palette->brightTextColour);
}

void LoadingComponent::paint (juce::Graphics& g)
{
    // A stopped timer leaves the component blank, even though the frame it stopped at is kept.
    if (! isTimerRunning())
        return;

    // Half a turn in 31 steps, then the angle starts again from 0.
    g.addTransform (juce::AffineTransform::rotation ((float) frame * 3.14f / (float) lastFrame,
                                                     (float) (getWidth() / 2), (float) (getHeight() / 2)));
    spinnerShape.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void LoadingComponent::resized()
{
}
