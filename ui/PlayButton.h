#pragma once

#include "SerialJobQueue.h"

#include <IconButton.h>
#include <Icons.h>
#include <NewProjectAudioProcessor.h>

/*  The play toggle of one sample table row: on, it plays its file through the processor's
    sample player; off, it stops it.

    Loading and stopping run as jobs on the shared SerialJobQueue, one at a time in click order,
    while a spinner turns. The button listens to the player: it shows the pause icon while its file
    plays, the sound bars otherwise, and switches itself off when the player stops or another file
    is loaded. Updates from other threads are posted to the message thread and reach the button
    only while it exists.
*/
class PlayButton : public IconButton,
                   private juce::Timer,
                   private AudioFilePlaybackDevice::Listener
{
public:
    PlayButton (const juce::File& file, NewProjectAudioProcessor& processor);
    ~PlayButton() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void buttonStateChanged() override;

    /** True while the spinner turns (a job of this button's has not finished). */
    bool isSpinning() const noexcept { return isTimerRunning(); }

    float spinnerAngle = 0.0f;
    const float spinnerStep = 0.5f;

    /** The file this button plays; the table rebinds it to the button's row. */
    juce::File file;

private:
    void timerCallback() override;
    void playbackStateChanged (AudioFilePlaybackDevice::PlaybackState) override;
    void fileSourceChanged (const juce::File&) override;

    void clickedWithNewState();
    void showState (AudioFilePlaybackDevice::PlaybackState);
    void setIcon (const juce::Drawable&);
    void stopSpinner();

    juce::SharedResourcePointer<Icons> icons;
    AudioFilePlaybackDevice& samplePlayer;
    juce::SharedResourcePointer<SerialJobQueue> jobs;

    // Made on the message thread at construction, so other threads only ever copy it.
    const juce::Component::SafePointer<PlayButton> self { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayButton)
};
