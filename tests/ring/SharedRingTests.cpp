/*
 * Tests the shared-memory ring between SharedCaptureWriter and SharedMemoryReader through the raw
 * bytes of the object. The layout is a header with write position, lap and descriptor offset, then
 * a descriptor with frame count, channel count and data offset, then one planar float array per
 * channel. RampWriter writes frames whose values name them, so readChannel can turn any block read
 * back into frame numbers, with 0 for silence. The tests cover wrapping and the lap flag,
 * resynchronising behind the writer, stalls, start-up order, leftover or corrupt objects, and a
 * concurrent writer and reader. TearDown unlinks the name in case a test leaves it.
 */
#include "SharedCaptureWriter.h"
#include "SharedMemoryReader.h"
#include "SharedMemoryRegion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <numeric>
#include <thread>
#include <fcntl.h>
#include <sys/mman.h>

namespace layout = SharedCaptureLayout;

namespace
{
    constexpr int N = layout::numSamples;

    juce::String uniqueBufferName()
    {
        return "qvRingTest" + juce::String (getpid()) + "_" + juce::Uuid().toString().substring (0, 8);
    }

    bool nameExists (const juce::String& bufferName)
    {
        // Opening without O_CREAT succeeds only while the name exists, and the descriptor is
        // closed at once.
        const auto fd = shm_open (layout::posixName (bufferName).toRawUTF8(), O_RDWR, 0600);

        if (fd < 0)
            return false;

        close (fd);
        return true;
    }

// Frame k written since the writer started carries k + 1 on channel 0 and -(k + 1) on channel 1,
// so every sample read back says which frame it was.
    struct RampWriter
    {
        explicit RampWriter (const juce::String& name) : writer (name) {}

        void write (int frames)
        {
            std::vector<float> interleaved ((size_t) frames * 2);

            for (int k = 0; k < frames; ++k)
            {
                // Values start at 1, so no real sample is ever 0, which is the value readChannel
                // gives silence.
                interleaved[(size_t) k * 2] = (float) (written + k + 1);
                interleaved[(size_t) k * 2 + 1] = -(float) (written + k + 1);
            }

            writer.write (interleaved.data(), frames, 2);
            written += frames;
        }

        SharedCaptureWriter writer;
        int64_t written = 0;
    };

// What a reader's block of one channel holds: the frame numbers of real samples, 0 for silence.
    std::vector<int64_t> readChannel (SharedMemoryReader& reader, int channel, int frames)
    {
        std::vector<int64_t> out;
        int total = 0;

        for (const auto& piece : reader.getCaptureBufferReadPointers (channel, frames))
        {
            EXPECT_EQ (piece.channel, channel);
            total += piece.length;

            for (int k = 0; k < piece.length; ++k)
                out.push_back (piece.data == nullptr ? 0 : (int64_t) std::abs (piece.data[k]));
        }

        // The pieces of one read must add up to exactly the frames asked for, silence included.
        EXPECT_EQ (total, frames);
        return out;
    }

    std::vector<int64_t> range (int64_t first, int count)
    {
        std::vector<int64_t> v ((size_t) count);
        std::iota (v.begin(), v.end(), first);
        return v;
    }

    std::vector<int64_t> concat (std::vector<int64_t> a, const std::vector<int64_t>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    struct SharedRingTest : ::testing::Test
    {
        juce::String name = uniqueBufferName();

        void TearDown() override { shm_unlink (layout::posixName (name).toRawUTF8()); }
    };
} // namespace

TEST_F (SharedRingTest, WriterLaysOutHeaderDescriptorAndPlanarChannels)
{
    RampWriter ramp (name);
    ASSERT_TRUE (ramp.writer.isReady());
    ramp.write (3);

    SharedMemoryRegion raw (layout::posixName (name), layout::objectSize);
    ASSERT_EQ (raw.getSize(), layout::objectSize);
    // The writer already created the object, so this mapping only opens it.
    EXPECT_FALSE (raw.createdObject());

    const auto* bytes = static_cast<const char*> (raw.getData());
    auto int32At = [&] (int offset) { int32_t v; std::memcpy (&v, bytes + offset, 4); return v; };
    auto int64At = [&] (int offset) { int64_t v; std::memcpy (&v, bytes + offset, 8); return v; };
    auto floatAt = [&] (int offset) { float v; std::memcpy (&v, bytes + offset, 4); return v; };

    // With 3 frames written, the position is 3 and the lap is 0. The descriptor starts at byte 32
    // and spans 16 bytes plus 2 channels of 220500 four-byte samples, which is 1764016. Its data
    // offset of 16 counts from the descriptor, putting channel 0 at byte 48.
    EXPECT_EQ (int32At (0), 3);             // writePos
    EXPECT_EQ (int32At (4), 0);             // writeLap
    EXPECT_EQ (int64At (8), 32);            // descOffset
    EXPECT_EQ (int32At (16), 1764016);      // descBytes
    EXPECT_EQ (int32At (20), 0);
    EXPECT_EQ (int32At (32), 220500);       // numSamples
    EXPECT_EQ (int32At (36), 2);            // numChannels
    EXPECT_EQ (int64At (40), 16);           // dataOffset
    EXPECT_EQ (floatAt (48), 1.0f);
    EXPECT_EQ (floatAt (48 + 8), 3.0f);
    // Channel 1 follows channel 0 at 48 + 220500 * 4 = 882048 and holds the same frames negated.
    // Frames 1 and 3 sit 8 bytes apart in each channel.
    EXPECT_EQ (floatAt (882048), -1.0f);
    EXPECT_EQ (floatAt (882048 + 8), -3.0f);
}

TEST_F (SharedRingTest, WriterWrapsAtTheRingEndAndLapsBuffersLongerThanTheRing)
{
    RampWriter ramp (name);
    SharedMemoryRegion raw (layout::posixName (name), layout::objectSize);
    const auto* channel0 = reinterpret_cast<const float*> (static_cast<const char*> (raw.getData()) + 48);

    ramp.write (N - 1);
    // After N - 1 frames, the next 512 fill slot N - 1 and wrap to slots 0 to 510, and the lap
    // turns to 1 on the wrap.
    ramp.write (512);       // frames go to N - 1 and 0..510
    EXPECT_EQ (ramp.writer.getWritePosition(), 511);
    EXPECT_EQ (ramp.writer.getWriteLap(), 1);
    EXPECT_EQ (channel0[N - 1], (float) N);
    EXPECT_EQ (channel0[0], (float) (N + 1));
    EXPECT_EQ (channel0[510], (float) (N + 511));

    ramp.write (N + 1000);  // more than the whole ring in one buffer: its last N frames stay
    // The total written is now 2N + 1511, two wraps since the start, so the position is 1511 and
    // the lap is back at 0. Slot 1510 holds the newest frame and slot 1511 the oldest one still
    // kept.
    EXPECT_EQ (ramp.writer.getWritePosition(), 1511);
    EXPECT_EQ (ramp.writer.getWriteLap(), 0);
    EXPECT_EQ (channel0[1510], (float) ramp.written);
    EXPECT_EQ (channel0[1511], (float) (ramp.written - N + 1));
}

TEST_F (SharedRingTest, ReaderFollowsTheWriterAcrossTheWrapWithoutGapsOrRepeats)
{
    RampWriter ramp (name);
    SharedMemoryReader reader (name);
    ASSERT_TRUE (reader.readyToBeReadFrom());

    std::vector<int64_t> heard;
    ramp.write (N - 300);
    reader.setLastReadPositionNearCurrentAudio (1024, 0);
    // The writer is at N - 300 and the reader 1024 behind it, so its first slot is N - 1324, whose
    // frame value is N - 1323.
    const auto firstFrame = (int64_t) N - 300 - 1024 + 1;

    // The writer stays ahead of the reader by two to three blocks, through the ring's end.
    for (int block = 0; block < 8; ++block)
    {
        ramp.write (512);
        auto left = readChannel (reader, 0, 512);
        EXPECT_EQ (readChannel (reader, 1, 512), left);
        heard.insert (heard.end(), left.begin(), left.end());
        reader.updateLastReadPosition (512, 512);
    }

    EXPECT_EQ (heard, range (firstFrame, 8 * 512));
    // Reading 8 * 512 frames from slot N - 1324 goes past the ring's end, so the reader has
    // wrapped once.
    EXPECT_EQ (reader.getReadLap(), 1);
}

TEST_F (SharedRingTest, StalledWriterGivesSilenceThenPlayingResumesWhereItStopped)
{
    RampWriter ramp (name);
    SharedMemoryReader reader (name);
    ramp.write (2000);
    reader.setLastReadPositionNearCurrentAudio (1000, 0);     // 1000 frames to go, from frame 1001

    // Each block reads 512 frames of channel 0, then advances the reader.
    auto block = [&] { auto b = readChannel (reader, 0, 512); reader.updateLastReadPosition (512, 512); return b; };

    EXPECT_EQ (block(), range (1001, 512));
    // The reader is at slot 1512 and the writer at 2000, so only 488 real frames remain and the
    // rest of the block is silence.
    EXPECT_EQ (block(), concat (range (1513, 488), std::vector<int64_t> (24, 0)));  // runs dry: silence, not old audio
    EXPECT_EQ (block(), std::vector<int64_t> (512, 0));                             // writer stalled
    EXPECT_EQ (block(), std::vector<int64_t> (512, 0));

    ramp.write (512);                                           // not yet two blocks ahead
    EXPECT_EQ (block(), std::vector<int64_t> (512, 0));

    ramp.write (512);                                           // now it is: on from frame 2001
    // Playback resumes at frame 2001, right after the last frame heard, not at the writer's newest
    // frame, so nothing is skipped.
    EXPECT_EQ (block(), range (2001, 512));
    EXPECT_EQ (block(), range (2513, 512));
}

TEST_F (SharedRingTest, ReaderAtTheRingLengthReadsFromFrameZeroThenToggles)
{
    RampWriter ramp (name);
    SharedMemoryReader reader (name);
    ramp.write (N - 100);
    // The writer is at N - 100, so 412 behind it is slot N - 512.
    reader.setLastReadPositionNearCurrentAudio (412, 0);     // 512 frames before the ring's end
    ramp.write (4000);

    readChannel (reader, 0, 512);
    reader.updateLastReadPosition (512, 512);
    ASSERT_EQ (reader.getLastReadPosition(), N);    // equal to the length: stays until the next read
    ASSERT_EQ (reader.getReadLap(), 0);

    const auto pieces = reader.getCaptureBufferReadPointers (0, 512);
    ASSERT_EQ (pieces.size(), 1);
    EXPECT_EQ (pieces[0].length, 512);
    // The next read starts at slot 0, which holds frame value N + 1, and comes in one piece since
    // nothing wraps inside it.
    EXPECT_EQ (pieces[0].data[0], (float) (N + 1));

    reader.updateLastReadPosition (512, 512);
    EXPECT_EQ (reader.getLastReadPosition(), 512);
    // This update normalises the position to 512 and flips the lap to 1.
    EXPECT_EQ (reader.getReadLap(), 1);
}

TEST_F (SharedRingTest, ResyncLandsBehindTheWriterAcrossTheRingStart)
{
    RampWriter ramp (name);
    SharedMemoryReader reader (name);

    struct Case
    {
        int written;
        int behind;
        int extra;
        int position;
        int lap;
    };
    // The writer's total grows across cases, and each case ends by writing up to the next multiple
    // of 2N. Case one: 5000 - 1024 = 3976. Case two: 500 - 1024 falls before slot 0, so it wraps
    // into the previous lap, 1. Case three: the writer is at slot 300 in lap 1 and the reader
    // lands in lap 0. Case four: behind and extra add up, so 5000 - 512 - 488 = 4000.
    const Case cases[] = {
        { 5000, 1024, 0, 3976, 0 },
        { 500, 1024, 0, N - 524 - 1, 1 },       // before the ring start: one frame further back
        { N + 300, 1024, 0, N - 724 - 1, 0 },
        { 5000, 512, 488, 4000, 0 },
    };

    for (const auto& c : cases)
    {
        ramp.write (c.written);
        reader.setLastReadPositionNearCurrentAudio (c.behind, c.extra);
        EXPECT_EQ (reader.getLastReadPosition(), c.position) << c.written;
        EXPECT_EQ (reader.getReadLap(), c.lap) << c.written;
        // Writes (2N - total mod 2N) mod 2N frames, for example 2N - 5000 after the first case, so
        // the total becomes a multiple of 2N with position 0 and lap 0.
        ramp.write ((int) ((2 * (int64_t) N - ramp.written % (2 * N)) % (2 * N)));   // back to position 0, lap 0
    }
}

TEST_F (SharedRingTest, ReaderMadeBeforeTheDaemonReadsSilenceThenRealAudio)
{
    SharedMemoryReader reader (name);
    ASSERT_TRUE (reader.readyToBeReadFrom());

    // Before any writer exists, the reader is ready yet hears only silence, on both channels.
    EXPECT_EQ (readChannel (reader, 0, 512), std::vector<int64_t> (512, 0));
    EXPECT_EQ (readChannel (reader, 1, 512), std::vector<int64_t> (512, 0));
    reader.updateLastReadPosition (512, 512);

    RampWriter ramp (name);     // the daemon opens the reader's object and writes the header
    ramp.write (4096);
    reader.setLastReadPositionNearCurrentAudio (1024, 0);

    // Once the writer's header is in place, a resync 1024 behind its 4096 frames starts at frame
    // 3073.
    EXPECT_EQ (readChannel (reader, 0, 512), range (4096 - 1024 + 1, 512));
    // A channel beyond the two still yields a full block, all of it silence.
    EXPECT_EQ (readChannel (reader, 5, 512), std::vector<int64_t> (512, 0));    // no such channel
}

TEST_F (SharedRingTest, OnlyTheWriterRemovesTheName)
{
    {
        RampWriter ramp (name);
        {
            SharedMemoryReader reader (name);
        }
        EXPECT_TRUE (nameExists (name));    // a replaced reader leaves the daemon's object alone

        SharedMemoryReader survivor (name);
        ramp.write (2048);
        survivor.setLastReadPositionNearCurrentAudio (1024, 0);
        // With frames 1 to 2048 written, 1024 behind gives slot 1024, whose frame value is 1025.
        EXPECT_EQ (readChannel (survivor, 0, 512), range (1025, 512));
    }
    // The writer's destruction at the end of the scope above is what removes the name.
    EXPECT_FALSE (nameExists (name));
}

TEST_F (SharedRingTest, WriterStartedOverAKilledDaemonsObjectResetsPositionsButKeepsSamples)
{
    {
        // What a killed daemon leaves: its header mid-ring and its samples, under the name.
        SharedMemoryRegion leftover (layout::posixName (name), layout::objectSize);
        auto* bytes = static_cast<char*> (leftover.getData());
        // A well-formed header at position 3000 in lap 1, and one marked sample in slot 2999 of
        // channel 0.
        const SharedCaptureHeader header { 3000, 1, 32, layout::descBytes, 0, 0 };
        const SharedCaptureDesc desc { layout::numSamples, 2, 16 };
        const float sample = 0.25f;
        std::memcpy (bytes, &header, sizeof (header));
        std::memcpy (bytes + 32, &desc, sizeof (desc));
        std::memcpy (bytes + 48 + 4 * 2999, &sample, sizeof (sample));
    }

    RampWriter restarted (name);
    ASSERT_TRUE (restarted.writer.isReady());

    SharedMemoryRegion raw (layout::posixName (name), layout::objectSize);
    const auto* bytes = static_cast<const char*> (raw.getData());
    // Position and lap are back at 0 while the marked sample survives, so the writer resets the
    // header without clearing the data.
    EXPECT_EQ (reinterpret_cast<const int32_t*> (bytes)[0], 0);
    EXPECT_EQ (reinterpret_cast<const int32_t*> (bytes)[1], 0);
    EXPECT_EQ (reinterpret_cast<const float*> (bytes + 48)[2999], 0.25f);
}

TEST_F (SharedRingTest, CorruptHeadersNeverLeadOutsideTheMapping)
{
    struct Corruption
    {
        const char* what;
        int offset;
        int64_t value;
        int width;
    };
    // Each case overwrites one field with the first width bytes of value, which are its low bytes
    // on a little-endian machine. A write position equal to N counts as corrupt here, although the
    // reader's own position may equal N between reads.
    const Corruption cases[] = {
        { "descriptor past the end", 8, 4999990, 8 },
        { "descriptor before the header's end", 8, 8, 8 },
        { "descriptor unaligned", 8, 33, 8 },
        { "descriptor offset negative", 8, -32, 8 },
        { "descriptor offset huge", 8, INT64_MAX, 8 },
        { "negative frame count", 32, -5, 4 },
        { "frame count beyond the mapping", 32, 10000000, 4 },
        { "channel count beyond the mapping", 36, 100, 4 },
        { "negative channel count", 36, -1, 4 },
        { "data offset past the end", 40, 4999000, 8 },
        { "data offset negative", 40, -1000000, 8 },
        { "data offset inside the descriptor", 40, 4, 8 },
        { "write position past the ring", 0, 220500, 4 },
        { "write position negative", 0, -1, 4 },
        { "lap neither 0 nor 1", 4, 7, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The writer leaves scope at the end of every iteration and removes the name, so each case
        // starts on a fresh object.
        RampWriter ramp (name);
        ramp.write (4096);
        SharedMemoryReader reader (name);
        reader.setLastReadPositionNearCurrentAudio (1024, 0);

        SharedMemoryRegion raw (layout::posixName (name), layout::objectSize);
        std::memcpy (static_cast<char*> (raw.getData()) + c.offset, &c.value, (size_t) c.width);

        // Channel 2 does not exist even without corruption. For all three channels, every piece
        // must come without a data pointer.
        for (int channel = 0; channel < 3; ++channel)
            for (const auto& piece : reader.getCaptureBufferReadPointers (channel, 512))
                EXPECT_EQ (piece.data, nullptr);

        // Advancing and resynchronising over the corrupt header must also run without faulting.
        reader.updateLastReadPosition (512, 512);
        reader.setLastReadPositionNearCurrentAudio (1024, 0);
    }
}

TEST_F (SharedRingTest, ObjectSmallerThanTheLayout)
{
    {
        // 20 bytes cannot hold the header and descriptor.
        SharedMemoryRegion tiny (layout::posixName (name), 20);    // left under the name by something else
        ASSERT_EQ (tiny.getSize(), 20u);
    }

    SharedMemoryReader reader (name);
    EXPECT_FALSE (reader.readyToBeReadFrom());
    // Here the reader returns no pieces at all, rather than pieces of silence.
    EXPECT_TRUE (reader.getCaptureBufferReadPointers (0, 512).isEmpty());

    SharedCaptureWriter writer (name);
    EXPECT_FALSE (writer.isReady());
    const float frame[2] = { 1.0f, 1.0f };
    writer.write (frame, 1, 2);     // nothing to write into, and no crash
}

TEST_F (SharedRingTest, HeaderClaimsARingLargerThanASmallObject)
{
    {
        SharedMemoryRegion small (layout::posixName (name), 4096);
        auto* bytes = static_cast<char*> (small.getData());
        // The header and descriptor fit, but N samples on two channels would reach far past 4096
        // bytes.
        const SharedCaptureHeader header { 0, 0, 32, 0, 0, 0 };
        const SharedCaptureDesc desc { layout::numSamples, 2, 16 };
        std::memcpy (bytes, &header, sizeof (header));
        std::memcpy (bytes + 32, &desc, sizeof (desc));
    }

    SharedMemoryReader reader (name);
    // The reader reports ready, yet every piece comes without data.
    EXPECT_TRUE (reader.readyToBeReadFrom());
    reader.setLastReadPositionNearCurrentAudio (100, 0);

    for (const auto& piece : reader.getCaptureBufferReadPointers (0, 512))
        EXPECT_EQ (piece.data, nullptr);
}

// The daemon's writer and the application's reader on two threads at once, over many laps of the
// ring, the writer in blocks of varying size so its wraps fall everywhere. Every frame carries its
// number (low 20 bits on channel 0, the rest on channel 1), and the reader hears each frame
// exactly once and in order: the position and lap it reads always belong to the same write.
TEST_F (SharedRingTest, ConcurrentWriterAndReaderOverManyLapsHearEveryFrameOnce)
{
    constexpr int64_t laps = 150;
    // 150 laps plus a remainder. The largest frame number, 33087345, stays below 2^25, so the low
    // 20 bits on channel 0 and the small high part on channel 1 are both exact in a float.
    constexpr int64_t totalFrames = laps * N + 12345;
    constexpr int readBlock = 128;

    SharedCaptureWriter writer (name);
    SharedMemoryReader reader (name);
    ASSERT_TRUE (writer.isReady());
    ASSERT_TRUE (reader.readyToBeReadFrom());

    // Only keeps the writer from lapping a reader that the machine's load holds up.
    std::atomic<int64_t> heardUpTo { 0 };
    std::atomic<bool> failed { false };

    std::thread writing ([&]
    {
        std::vector<float> interleaved (2 * 1024);
        int64_t written = 0;
        int size = 1;

        while (written < totalFrames && ! failed.load())
        {
            // The writer waits whenever it is more than half a ring ahead of the frames the reader
            // has confirmed, which keeps it well short of overwriting unread frames.
            if (written - heardUpTo.load() > N / 2)
            {
                std::this_thread::yield();
                continue;
            }

            // Starting from 1, the sizes run 38, 75, 112 and on, cycling within 37 to 1036. The
            // count is also capped at the 1024-frame buffer and at what remains.
            size = size % 1000 + 37;   // 37 .. 1036, in an order that moves every wrap
            const auto count = (int) std::min<int64_t> (std::min (size, 1024), totalFrames - written);

            for (int k = 0; k < count; ++k)
            {
                const auto frame = written + k;
                interleaved[(size_t) k * 2] = (float) (frame & 0xFFFFF);
                interleaved[(size_t) k * 2 + 1] = (float) (frame >> 20);
            }

            writer.write (interleaved.data(), count, 2);
            written += count;
        }
    });

    int64_t expected = 0;
    juce::String firstProblem;
    // The loop ends once every frame is heard or after two minutes.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    while (expected < totalFrames && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto low = reader.getCaptureBufferReadPointers (0, readBlock);
        const auto high = reader.getCaptureBufferReadPointers (1, readBlock);

        if (low.size() != high.size())
            firstProblem = "the channels' pieces differ";

        for (int p = 0; p < low.size() && firstProblem.isEmpty(); ++p)
        {
            if (low[p].length != high[p].length)
                firstProblem = "the channels' pieces differ";

            // A piece without data is silence while the writer lags, and it is skipped without
            // advancing expected.
            if (low[p].data == nullptr || high[p].data == nullptr)
                continue;

            for (int k = 0; k < low[p].length; ++k)
            {
                // Channel 1 carries frame >> 20 and channel 0 the low 20 bits, so shifting and
                // adding rebuilds the frame number.
                const auto frame = ((int64_t) high[p].data[k] << 20) + (int64_t) low[p].data[k];

                if (frame != expected)
                {
                    firstProblem << "heard frame " << frame << " where " << expected << " was due ("
                                 << (frame > expected ? "a gap" : "a repeat") << ")";
                    break;
                }

                ++expected;
            }
        }

        if (firstProblem.isNotEmpty())
            break;

        reader.updateLastReadPosition (readBlock, readBlock);
        heardUpTo = expected;
    }

    // Lets the writer stop early if the reader found a problem, so that join does not wait on a
    // writer held back by heardUpTo.
    failed = firstProblem.isNotEmpty();
    writing.join();

    EXPECT_TRUE (firstProblem.isEmpty()) << firstProblem;
    EXPECT_EQ (expected, totalFrames) << "every frame heard";
}
