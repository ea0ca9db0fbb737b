#pragma once

#include "RecordingBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>

/*  Writes a range of the recording as a 32-bit floating-point WAV file.

    The file is written to a temporary file in the target's folder, closed, read back and checked,
    and only then renamed to the target in one step: a reader of the target never sees a
    half-written file, saving twice to one path replaces the file, and a failed write leaves an
    existing file untouched. A target that did not exist when the write began is never replaced:
    a file created there meanwhile stays, and the write fails.

    Temporary files are hidden, carry the writing process's id and end in temporarySuffix, never
    in ".wav", so they are not counted as samples. A writer that was killed leaves its temporary
    file behind: every write first removes those of writers that no longer run from its folder.
*/
class RecordingWavWriter
{
public:
    RecordingWavWriter() = delete;

    static constexpr const char* temporarySuffix = ".qvpartial";

    /** Writes frames [startFrame, endFrame) of every channel of the recording at sampleRate. */
    static juce::Result write (const RecordingBuffer& recording, juce::int64 startFrame, juce::int64 endFrame,
                               double sampleRate, const juce::File& target);

private:
    static juce::File temporaryFileFor (const juce::File& target);
    static juce::Result moveIntoPlace (const juce::File& temporary, const juce::File& target, bool replacing);
    static void removeStaleTemporaryFiles (const juce::File& folder);
    static juce::Result writeFrames (const RecordingBuffer&, juce::int64 startFrame, juce::int64 numFrames,
                                     double sampleRate, const juce::File& file);
    static juce::Result check (const juce::File& file, int numChannels, juce::int64 numFrames, double sampleRate);
    static juce::Result syncToDisk (const juce::File& file);
};
