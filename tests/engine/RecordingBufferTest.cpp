/*
 * Tests RecordingBuffer together with RecordingAudioSource, which plays it, and TrimPlayHead,
 * which maps fractions to frame ranges. Every block is filled through valueAt, so any frame read
 * back can be checked against the value it should carry. The tests check that appends succeed only
 * into room set up beforehand with prepareRoom, and that clear or a change of channel count
 * discards the frames. They also check that reads outside the recorded range give silence. The
 * concurrency tests run an appending thread at the same time as a thread that prepares room, reads
 * or clears.
 */
#include "RecordingAudioSource.h"
#include "RecordingBuffer.h"
#include "TrimPlayHead.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Room comes in whole chunks, so prepareRoom (1000) yields exactly one chunk in the test
    // below.
    constexpr int chunk = RecordingBuffer::framesPerChunk;

    // Channel ch of frame k carries k + ch / 4 (exact in float up to 2^22 frames).
    float valueAt (juce::int64 frame, int channel) { return (float) frame + 0.25f * (float) channel; }

    // Fills numFrames frames that start at firstFrame with their valueAt values, so block (512,
    // 256) carries frames 512 to 767.
    juce::AudioBuffer<float> block (juce::int64 firstFrame, int numFrames, int numChannels = 2)
    {
        juce::AudioBuffer<float> b (numChannels, numFrames);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                b.setSample (ch, i, valueAt (firstFrame + i, ch));

        return b;
    }

    // Each block is built from frame done, so the appended values continue without gaps.
    // ASSERT_TRUE returns only from this helper, so a failed append ends the loop but not the
    // calling test.
    void appendFrames (RecordingBuffer& recording, juce::int64 numFrames, int blockSize)
    {
        for (juce::int64 done = 0; done < numFrames; done += blockSize)
            ASSERT_TRUE (recording.append (block (done, blockSize), blockSize));
    }

    // A read of count frames from start; start may be negative or lie past the recording.
    struct ReadCase
    {
        juce::int64 start;
        int count;
    };

    class RecordingBufferReads : public ::testing::TestWithParam<ReadCase>
    {};
}

// A recording of two and a half chunks, read in ranges that cross chunk ends, start before the
// recording or run past its end: recorded frames come back exactly, everything else is silence.
TEST_P (RecordingBufferReads, ReturnsRecordedFramesAndSilenceElsewhere)
{
    RecordingBuffer recording (2);
    // appendFrames adds 512 frames at a time, so the ASSERT_EQ below holds only if 512 divides
    // this length.
    const juce::int64 recorded = chunk * 2 + chunk / 2;
    recording.prepareRoom (recorded);
    appendFrames (recording, recorded, 512);
    ASSERT_EQ (recording.getNumFrames(), recorded);

    const auto [start, count] = GetParam();
    // Three channels against a two-channel recording, written at offset 10. The third channel must
    // stay zero, and read must place its frames at the destination start.
    juce::AudioBuffer<float> out (3, count + 10);
    out.clear();
    recording.read (out, 10, start, count);

    for (int i = 0; i < count; ++i)
    {
        const auto frame = start + i;
        const bool inside = frame >= 0 && frame < recorded;

        for (int ch = 0; ch < 3; ++ch)
        {
            const auto expected = inside && ch < 2 ? valueAt (frame, ch) : 0.0f;
            ASSERT_EQ (out.getSample (ch, 10 + i), expected) << "frame " << frame << " channel " << ch;
        }
    }
}

// The cases are: from the start; across the first chunk end (chunk - 300 to chunk + 300); one
// frame on each side of the second chunk end; the last 100 recorded frames plus 300 past the end;
// 50 frames before frame 0; and a range wholly past the end.
INSTANTIATE_TEST_SUITE_P (Ranges, RecordingBufferReads,
                          ::testing::Values (ReadCase { 0, 1000 },
                                             ReadCase { chunk - 300, 600 },
                                             ReadCase { chunk * 2 - 1, 2 },
                                             ReadCase { chunk * 2 + chunk / 2 - 100, 400 },
                                             ReadCase { -50, 100 },
                                             ReadCase { chunk * 3, 64 }));

TEST (RecordingBuffer, AppendsOnlyIntoRoomPreparedAhead)
{
    RecordingBuffer recording (2);
    EXPECT_EQ (recording.getCapacity(), 0);
    // Before any room is prepared, append fails.
    EXPECT_FALSE (recording.append (block (0, 512), 512));

    recording.prepareRoom (1000);
    EXPECT_EQ (recording.getCapacity(), chunk);

    appendFrames (recording, chunk, 512);
    // The single chunk is full, so the next block fails and the length stays at chunk.
    EXPECT_FALSE (recording.append (block (chunk, 512), 512));
    EXPECT_EQ (recording.getNumFrames(), chunk);

    recording.prepareRoom (5 * 48000);
    // A lower bound only, because room is added in whole chunks and may exceed the amount asked
    // for.
    EXPECT_GE (recording.getCapacity(), chunk + 5 * 48000);
    EXPECT_TRUE (recording.append (block (chunk, 512), 512));
    EXPECT_EQ (recording.getNumFrames(), chunk + 512);
}

TEST (RecordingBuffer, ClearAndChannelChangeDiscardEverything)
{
    RecordingBuffer recording (2);
    recording.prepareRoom (4096);
    appendFrames (recording, 4096, 512);

    recording.clear();
    EXPECT_EQ (recording.getNumFrames(), 0);
    EXPECT_EQ (recording.getCapacity(), 0);

    recording.prepareRoom (4096);
    appendFrames (recording, 1024, 512);
    // Setting the current channel count again keeps the frames; only a different count discards
    // them.
    recording.setNumChannels (2);
    EXPECT_EQ (recording.getNumFrames(), 1024) << "the same channel count keeps the recording";

    recording.setNumChannels (1);
    EXPECT_EQ (recording.getNumFrames(), 0);
    EXPECT_EQ (recording.getNumChannels(), 1);

    recording.prepareRoom (512);
    ASSERT_TRUE (recording.append (block (0, 512), 512));
    juce::AudioBuffer<float> out (2, 512);
    // Reading a mono recording into two channels leaves channel 1 silent.
    recording.read (out, 0, 0, 512);
    EXPECT_EQ (out.getSample (0, 100), valueAt (100, 0));
    EXPECT_EQ (out.getSample (1, 100), 0.0f) << "a mono recording has no second channel";
}

// Each clear starts a new generation of the recording; however many clears there were, the
// recording after them keeps what is appended to it (and nothing of the one before them).
TEST (RecordingBuffer, KeepsItsAppendsAfterAnyNumberOfClears)
{
    // The clear counts sit on and around 2^16, and at 2^17.
    for (const auto clears : { 1, 65535, 65536, 65537, 131072 })
    {
        SCOPED_TRACE (clears);
        RecordingBuffer recording (2);
        recording.prepareRoom (1024);
        // These frames come before the clears and must not reappear.
        appendFrames (recording, 1024, 512);

        for (int i = 0; i < clears; ++i)
            recording.clear();

        EXPECT_EQ (recording.getNumFrames(), 0);
        recording.prepareRoom (1024);
        ASSERT_TRUE (recording.append (block (0, 512), 512));
        ASSERT_TRUE (recording.append (block (512, 256), 256));
        ASSERT_EQ (recording.getNumFrames(), 768);

        juce::AudioBuffer<float> out (2, 768);
        recording.read (out, 0, 0, 768);
        EXPECT_EQ (out.getSample (1, 767), valueAt (767, 1));
    }
}

// The audio thread appends while the message thread keeps room ahead and reads everything that
// is published: every frame below the published length must already hold its value.
TEST (RecordingBufferConcurrency, GrowthWhileReading)
{
    RecordingBuffer recording (2);
    constexpr juce::int64 total = chunk * 12;
    constexpr int blockSize = 512;
    // Only one chunk of room is prepared up front. The writer therefore depends on the reading
    // loop's prepareRoom calls, and it yields whenever append fails for lack of room.
    recording.prepareRoom (chunk);

    std::atomic<bool> writerDone { false };
    std::thread writer ([&]
    {
        const auto source = block (0, blockSize);
        juce::AudioBuffer<float> next (2, blockSize);

        for (juce::int64 done = 0; done < total;)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    next.setSample (ch, i, valueAt (done + i, ch));

            if (recording.append (next, blockSize))
                done += blockSize;
            else
                std::this_thread::yield();
        }

        writerDone = true;
    });

    juce::AudioBuffer<float> out (2, 4096);
    juce::int64 checked = 0;

    // writerDone is read before getNumFrames, so frames appended just before the writer finished
    // are still picked up by the second condition.
    while (! writerDone.load() || checked < recording.getNumFrames())
    {
        recording.prepareRoom (chunk);
        const auto available = recording.getNumFrames();

        while (checked < available)
        {
            // Reads at most 4096 frames per pass, the size of out.
            const auto count = (int) juce::jmin ((juce::int64) out.getNumSamples(), available - checked);
            recording.read (out, 0, checked, count);

            for (int i = 0; i < count; ++i)
                ASSERT_EQ (out.getSample (1, i), valueAt (checked + i, 1));

            checked += count;
        }
    }

    writer.join();
    // Every frame the writer added has been read and checked.
    EXPECT_EQ (checked, total);
}

// Clears arrive while the audio thread appends and plays the recording back: nothing touches
// freed storage, the length never passes the room, and the buffer works normally afterwards.
TEST (RecordingBufferConcurrency, ClearDuringATake)
{
    RecordingBuffer recording (2);
    RecordingAudioSource preview (recording);
    // An end position of the int64 maximum lets the preview play whatever the recording currently
    // holds.
    preview.setEndPosition (std::numeric_limits<juce::int64>::max());
    recording.prepareRoom (chunk / 2);

    std::atomic<bool> keepGoing { true };
    std::atomic<int> appended { 0 };

    std::thread audio ([&]
    {
        const auto source = block (0, 256);
        juce::AudioBuffer<float> output (2, 256);

        while (keepGoing.load())
        {
            if (recording.append (source, 256))
                ++appended;

            // Rewinds the preview to frame 0 once it reaches the current length, which a clear may
            // just have shrunk.
            if (preview.getNextReadPosition() >= recording.getNumFrames())
                preview.setNextReadPosition (0);

            preview.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, 256));
        }
    });

    for (int round = 0; round < 400; ++round)
    {
        // Room is prepared again each round because clear drops the capacity to zero, as
        // ClearAndChannelChangeDiscardEverything shows.
        recording.prepareRoom (chunk / 2);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
        recording.clear();
        // The slack is one audio-thread block of 256 frames, because length and capacity are read
        // separately while appends continue.
        EXPECT_LE (recording.getNumFrames(), recording.getCapacity() + 256);
    }

    keepGoing = false;
    audio.join();
    EXPECT_GT (appended.load(), 0);

    // Once the threads have stopped, a clear, fresh room and a 1024-frame append must read back
    // exactly.
    recording.clear();
    recording.prepareRoom (1024);
    ASSERT_TRUE (recording.append (block (0, 1024), 1024));
    juce::AudioBuffer<float> out (2, 1024);
    recording.read (out, 0, 0, 1024);
    EXPECT_EQ (out.getSample (1, 1023), valueAt (1023, 1));
}

TEST (RecordingAudioSource, PlaysUpToItsEndThenSilence)
{
    RecordingBuffer recording (2);
    recording.prepareRoom (4096);
    appendFrames (recording, 4096, 512);

    RecordingAudioSource preview (recording);
    // With the end at 1000 and the read position at 900, a 512-frame block gets 100 recorded
    // frames (900 to 999) followed by 412 frames of silence.
    preview.setEndPosition (1000);
    preview.setNextReadPosition (900);

    juce::AudioBuffer<float> out (2, 512);
    preview.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 512));

    EXPECT_EQ (out.getSample (0, 0), valueAt (900, 0));
    EXPECT_EQ (out.getSample (0, 99), valueAt (999, 0));
    EXPECT_EQ (out.getSample (0, 100), 0.0f);
    EXPECT_EQ (preview.getNextReadPosition(), 1000) << "it stops at the end, never past it";
    // The total length is the recording's 4096 frames, not the end position.
    EXPECT_EQ (preview.getTotalLength(), 4096);
}

TEST (TrimPlayHead, FramesFollowTheFractionsAndStayInsideTheRecording)
{
    // 0.25 and 0.75 of 100000 frames give frames 25000 and 75000.
    const auto quarter = TrimPlayHead::fromFractions (0.25f, 0.75f, 100000);
    EXPECT_EQ (quarter.startSample, 25000);
    EXPECT_EQ (quarter.endSample, 75000);

    // 16777217 is 2^24 + 1, which a float cannot hold exactly, so the end must not round up past
    // the recording.
    const auto whole = TrimPlayHead::fromFractions (0.0f, 1.0f, 16777217);   // not exact in float
    EXPECT_LE (whole.endSample, 16777217);

    const auto empty = TrimPlayHead::fromFractions (0.0f, 1.0f, 0);
    EXPECT_EQ (empty.startSample, 0);
    EXPECT_EQ (empty.endSample, 0);
}
