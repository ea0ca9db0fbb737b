#pragma once

#include "NewProjectAudioProcessor.h"
#include "Palette.h"
#include "SettingsManager.h"

/*  The recording's waveform in the transport row.

    It draws channel 0 of the processor's recording, greys out what lies outside the trim range,
    draws the preview's play head, outlines the trim range while the mouse is over it, and is the
    recording's drag source: a drag writes the trimmed recording to a new WAV file in the sample
    folder (once per take and trim range) and drags that file out of the application.

    A paint takes every step-th frame so that it draws fewer than two points per pixel, whatever
    the recording's length: painting costs the same for a second and for an hour of audio. The
    frames are read through the recording's guarded read, so a take that grows the recording on
    the audio thread never frees storage under a paint.

    Message thread only.
*/
class WaveFormVisualizer : public juce::Component,
                           public juce::Timer,
                           public NewProjectAudioProcessor::ProcessorListener
{
public:
    explicit WaveFormVisualizer (NewProjectAudioProcessor&);
    ~WaveFormVisualizer() override;

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Follows the preview's read position and the recording's length; stops once neither a
        take nor the preview runs. */
    void timerCallback() override;

    /** Redraws if the recording, whether a take runs, or the preview's position changed since
        the last paint: after a seek or a trim made elsewhere. */
    void followProcessor();

    /** Each of the processor's notices starts the tick again: the play head moves in step
        with a playing preview, a take grows, and a stop, rewind or clear shows at once. */
    void playBackStateChanged (NewProjectAudioProcessor::PlaybackState) override;
    void recordingStateChanged (NewProjectAudioProcessor::RecordingState) override;
    void recordingDataAvailable (bool) override;

private:
    bool holdsRecording() const noexcept;
    void buildPaths (juce::int64 numFrames, int width, int height);
    float frameAt (juce::int64 frame);
    void startDragOut (juce::Time gestureStart);

    NewProjectAudioProcessor& processor;
    Palette* palette = nullptr;
    juce::SharedResourcePointer<SettingsManager> settingsManager;
    bool isHovered = false;
    float playFraction = 0.0f;
    juce::int64 paintedLength = -1;
    bool paintedRecording = false;
    const RecordingBuffer* recording = nullptr;
    juce::Path waveformPath, beforeTrimPath, afterTrimPath;   // members only to reuse their storage
    juce::AudioBuffer<float> oneFrame { 1, 1 };
    juce::Time lastWriteGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFormVisualizer)
};
