/*
 * Fills each block from the recording up to the end frame, pads the rest with silence, and
 * advances the position by the frames played.
 */
#include "RecordingAudioSource.h"

RecordingAudioSource::RecordingAudioSource (const RecordingBuffer& recordingToPlay)
    : recording (recordingToPlay)
{
}

void RecordingAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto start = position.load();
    const auto end = juce::jmin (endPosition.load(), recording.getNumFrames());
    // Start 990, end 1000 and 512 samples play 10 frames; a start past the end plays none.
    const auto numToPlay = (int) juce::jlimit ((juce::int64) 0, (juce::int64) info.numSamples, end - start);

    recording.read (*info.buffer, info.startSample, start, numToPlay);

    if (numToPlay < info.numSamples)
        info.buffer->clear (info.startSample + numToPlay, info.numSamples - numToPlay);

    position.compare_exchange_strong (start, start + numToPlay);
}
