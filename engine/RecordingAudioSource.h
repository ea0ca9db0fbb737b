#pragma once

#include "RecordingBuffer.h"

/*  Plays the recording for the preview, straight from the recording's storage, so it keeps
    working while takes grow it and after a clear.

    It plays up to an end frame (the trim range's end) and then writes silence without moving
    further, so it never reads past the range. The position is atomic: the message thread seeks
    while the audio thread plays, and a seek made during a block wins over that block's advance.
*/
class RecordingAudioSource : public juce::PositionableAudioSource
{
public:
    explicit RecordingAudioSource (const RecordingBuffer& recordingToPlay);

    /** Where playback ends: the frame after the last one played. */
    void setEndPosition (juce::int64 endFrame) noexcept { endPosition.store (endFrame); }
    juce::int64 getEndPosition() const noexcept { return endPosition.load(); }

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    void setNextReadPosition (juce::int64 newPosition) override { position.store (juce::jmax ((juce::int64) 0, newPosition)); }
    juce::int64 getNextReadPosition() const override { return position.load(); }
    juce::int64 getTotalLength() const override { return recording.getNumFrames(); }
    bool isLooping() const override { return false; }

private:
    const RecordingBuffer& recording;
    std::atomic<juce::int64> position { 0 }, endPosition { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingAudioSource)
};
