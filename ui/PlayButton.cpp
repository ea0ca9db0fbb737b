/*
 * A toggle button that plays one audio file through the processor's shared sample player, with the
 * player's work posted to a job queue instead of running on the message thread. Toggling on loads
 * the file, or resumes it when it is already loaded, and spins an arc until that job ends;
 * toggling off posts a stop. The button listens to the player from the moment it starts playback,
 * and each callback reaches it through `callAsync` guarded by `self`, so a button that has gone is
 * skipped.
 */
#include "PlayButton.h"

#include <Palette.h>

namespace
{
    constexpr int spinnerIntervalMs = 50;
}

PlayButton::PlayButton (const juce::File& fileToPlay, NewProjectAudioProcessor& processorToUse)
    : file (fileToPlay),
      samplePlayer (processorToUse.samplePlayer)
{
    setIcon (*icons->soundBarsIcon);
    onClick = [this] { clickedWithNewState(); };
}

PlayButton::~PlayButton()
{
    // Waits for a walk of the list on a job's thread to finish, so no call reaches this button
    // once it is gone; what such a walk posted finds `self` empty.
    samplePlayer.listeners.remove (this);
}

void PlayButton::setIcon (const juce::Drawable& drawable)
{
    icon.setPath (drawable.getOutlineAsPath());
}

void PlayButton::lookAndFeelChanged()
{
    IconButton::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    setColour (paletteColour3Id, palette->accentColour);
    setColour (paletteColour9Id, palette->accentColour);
}

void PlayButton::buttonStateChanged()
{
    // While toggled on, hovering leaves the current icon alone.
    if (getToggleState())
        return;

    if (getState() == buttonNormal)
        setIcon (*icons->soundBarsIcon);
    else if (getState() == buttonOver)
        setIcon (*icons->playIcon);
}

void PlayButton::clickedWithNewState()
{
    if (! getToggleState())
    {
        // When the stop cannot be posted, no notification will come, so the icon is reset here.
        if (! jobs->post ([&player = samplePlayer]
        {
            player.setPlaybackState (AudioFilePlaybackDevice::PlaybackState::stopped, juce::sendNotification);
        }))
            showState (AudioFilePlaybackDevice::PlaybackState::stopped);

        return;
    }

    // Nothing starts for an empty path or a file that does not exist.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // Listening begins before the job is posted, so the player's notification from that job
    // reaches this button.
    samplePlayer.listeners.add (this);
    startTimer (spinnerIntervalMs);

    // The job copies the file and captures `self` rather than `this`, since it runs later on
    // another thread.
    auto job = [&player = samplePlayer, fileToPlay = file, button = self]
    {
        // The player's file is compared as JUCE compares files here: case matters.
        if (juce::File (player.getCurrentFile()) != fileToPlay)
            player.loadFileIntoTransport (fileToPlay);
        else
            player.setPlaybackState (AudioFilePlaybackDevice::PlaybackState::playing, juce::sendNotification);

        juce::MessageManager::callAsync ([button]
        {
            if (button != nullptr)
                button->stopSpinner();
        });
    };

    // Without a job thread nothing will play: the button goes back to idle instead of spinning.
    if (! jobs->post (std::move (job)))
    {
        stopSpinner();
        showState (AudioFilePlaybackDevice::PlaybackState::idle);
    }
}

void PlayButton::stopSpinner()
{
    stopTimer();
    repaint();
}

void PlayButton::timerCallback()
{
    spinnerAngle += spinnerStep;

    // Wrapping at a full turn keeps the angle between zero and two pi.
    if (spinnerAngle >= juce::MathConstants<float>::twoPi)
        spinnerAngle = 0.0f;

    repaint();
}

void PlayButton::playbackStateChanged (AudioFilePlaybackDevice::PlaybackState state)
{
    // The icon change is moved onto the message thread and dropped if the button is gone by then.
    juce::MessageManager::callAsync ([button = self, state]
    {
        if (button != nullptr)
            button->showState (state);
    });
}

void PlayButton::showState (AudioFilePlaybackDevice::PlaybackState state)
{
    using State = AudioFilePlaybackDevice::PlaybackState;

    switch (state)
    {
        case State::playing:
            setIcon (*icons->pauseIcon);
            break;

        case State::idle:
        case State::stopped:
        case State::paused:
            setToggleState (false, juce::dontSendNotification);
            setIcon (*icons->soundBarsIcon);
            break;
    }

    repaint();
}

void PlayButton::fileSourceChanged (const juce::File& loaded)
{
    // The player tells this on the message thread.
    if (loaded == file)
        return;

    // Another file took the player, so this button shows idle and stops listening.
    playbackStateChanged (AudioFilePlaybackDevice::PlaybackState::idle);
    samplePlayer.listeners.remove (this);
}

void PlayButton::paint (juce::Graphics& g)
{
    IconButton::paint (g);

    // The arc appears only while the spinner timer runs.
    if (! isTimerRunning())
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    // For a 60 x 30 button: dx is 15, the square is 30 x 30 reduced by 3 to 24 x 24, and the
    // radius is 12.
    const auto dx = (w - h) / 2;
    const auto square = juce::Rectangle<int> (dx, 0, w - 2 * dx, h).reduced (h / 9);
    const auto centre = square.toFloat().getCentre();
    const auto radius = juce::jmax (0.0f, (float) square.getWidth() / 2.0f);

    juce::Path arc;
    // The arc is a half circle, from 1.5 pi to 2.5 pi, turned by the spinner angle.
    arc.addCentredArc (centre.x, centre.y, radius, radius, spinnerAngle,
                       1.5f * juce::MathConstants<float>::pi, 2.5f * juce::MathConstants<float>::pi, true);

    g.setColour (juce::Colours::white);
    g.strokePath (arc, juce::PathStrokeType (3.0f));
}
