#include "AudioFilePlaybackDevice.h"
#include "MessagePump.h"
#include "WavTestFile.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using State = AudioFilePlaybackDevice::PlaybackState;

    struct Recorder : AudioFilePlaybackDevice::Listener
    {
        void playbackStateChanged (State s) override { events.add ("state " + juce::String ((int) s)); }
        void fileSourceChanged (const juce::File& f) override { events.add ("file " + f.getFileName()); }

        juce::StringArray events;
    };

    struct Player
    {
        static constexpr int blockSize = 512;

        explicit Player (double deviceRate)
        {
            device.prepareToplay (blockSize, deviceRate);
            device.listeners.add (&recorder);
        }

        ~Player() { device.listeners.remove (&recorder); }

        // One device block; what the player wrote (the block starts silent). Blocks follow each
        // other at a steady pace, as a device asks for them, faster than real time but leaving
        // the read-ahead thread its turn between them.
        juce::AudioBuffer<float> pull()
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            juce::AudioSourceChannelInfo info (&block, 0, blockSize);
            device.processBlock (block, info);
            return block;
        }

        bool loadAndWaitUntilPlaying (const juce::File& file)
        {
            return device.loadFileIntoTransport (file)
                && pumpMessagesUntil ([this] { return device.getPlaybackState() == State::playing; }, 2000);
        }

        AudioFilePlaybackDevice device;
        Recorder recorder;
    };

    struct Folder
    {
        Folder() { folder.getFile().createDirectory(); }

        juce::File tone (const juce::String& name, double rate, double frequency, double seconds)
        {
            const auto f = folder.getFile().getChildFile (name);
            EXPECT_TRUE (WavTestFile::writeTone (f, rate, 2, frequency, seconds));
            return f;
        }

        juce::TemporaryFile folder;
    };

    int countRisingZeroCrossings (const std::vector<float>& samples)
    {
        int count = 0;

        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
                ++count;

        return count;
    }
}

// A 48 kHz file on a 44.1 kHz device: it lasts as long and sounds at the same pitch.
TEST (AudioFilePlaybackDevice, ResamplesToTheDeviceRate)
{
    Folder folder;
    Player player (44100.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (folder.tone ("tone48k.wav", 48000.0, 1000.0, 1.0)));

    std::vector<float> played;

    for (int i = 0; i < 120; ++i)
    {
        const auto block = player.pull();
        played.insert (played.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
    }

    // Trim to the audible part: the frames up to the last non-silent one.
    while (! played.empty() && std::abs (played.back()) < 1.0e-4f)
        played.pop_back();

    EXPECT_NEAR ((double) played.size(), 44100.0, 600.0);
    EXPECT_NEAR (countRisingZeroCrossings (played) / ((double) played.size() / 44100.0), 1000.0, 10.0);
}

// A file several times longer than what is read ahead of the audio thread, pulled at a steady
// pace: the reading thread keeps the queue filled, so the tone has no gap and nothing is lost.
TEST (AudioFilePlaybackDevice, PlaysALongFileWithoutGaps)
{
    Folder folder;
    Player player (48000.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (folder.tone ("long.wav", 48000.0, 440.0, 3.0)));

    std::vector<float> played;

    for (int i = 0; i < 400 && player.device.getPlaybackState() == State::playing; ++i)
    {
        const auto block = player.pull();
        played.insert (played.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
        pumpMessagesFor (1);
    }

    EXPECT_EQ (player.device.getPlaybackState(), State::stopped);

    while (! played.empty() && std::abs (played.back()) < 1.0e-4f)
        played.pop_back();

    EXPECT_NEAR ((double) played.size(), 144000.0, 600.0);

    // A 440 Hz tone never stays near zero for more than a few frames; a gap would.
    int quietRun = 0, longestQuietRun = 0;

    for (auto sample : played)
    {
        quietRun = std::abs (sample) < 1.0e-4f ? quietRun + 1 : 0;
        longestQuietRun = std::max (longestQuietRun, quietRun);
    }

    EXPECT_LT (longestQuietRun, 4);
}

// A file that played to its end stops, rewinds, and plays again when asked.
TEST (AudioFilePlaybackDevice, PlaysAgainAfterTheEnd)
{
    Folder folder;
    Player player (48000.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (folder.tone ("short.wav", 48000.0, 440.0, 0.1)));

    for (int i = 0; i < 40; ++i)
        player.pull();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.device.getPlaybackState() == State::stopped; }, 2000));
    EXPECT_EQ (player.pull().getMagnitude (0, Player::blockSize), 0.0f) << "stopped is silent";

    player.device.setPlaybackState (State::playing, juce::sendNotification);
    EXPECT_GT (player.pull().getMagnitude (0, Player::blockSize), 0.1f) << "replay sounds";
}

TEST (AudioFilePlaybackDevice, PausedHoldsAndStoppedRewinds)
{
    Folder folder;
    Player player (48000.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (folder.tone ("long.wav", 48000.0, 440.0, 1.0)));
    const auto firstBlock = player.pull();
    player.pull();

    player.device.setPlaybackState (State::paused, juce::sendNotification);
    EXPECT_EQ (player.pull().getMagnitude (0, Player::blockSize), 0.0f);

    player.device.setPlaybackState (State::stopped, juce::sendNotification);
    player.device.setPlaybackState (State::playing, juce::sendNotification);
    const auto afterRewind = player.pull();

    for (int i = 0; i < Player::blockSize; ++i)
        ASSERT_FLOAT_EQ (afterRewind.getSample (0, i), firstBlock.getSample (0, i));
}

// Loading B while A plays: A stops at once, B starts; listeners hear B's file and then playing.
TEST (AudioFilePlaybackDevice, LoadingAnotherFileReplacesThePlayingOne)
{
    Folder folder;
    Player player (48000.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (folder.tone ("a.wav", 48000.0, 440.0, 1.0)));
    player.pull();
    player.recorder.events.clear();

    const auto b = folder.tone ("b.wav", 48000.0, 880.0, 1.0);
    ASSERT_TRUE (player.device.loadFileIntoTransport (b));
    EXPECT_EQ (player.device.getCurrentFile(), b.getFullPathName());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.recorder.events.size() >= 2; }, 2000));

    EXPECT_EQ (player.recorder.events, juce::StringArray ("file b.wav", "state 1"));
}

TEST (AudioFilePlaybackDevice, AnUnreadableFileChangesNothing)
{
    Folder folder;
    Player player (48000.0);
    const auto a = folder.tone ("a.wav", 48000.0, 440.0, 1.0);
    ASSERT_TRUE (player.loadAndWaitUntilPlaying (a));
    player.recorder.events.clear();

    const auto text = folder.folder.getFile().getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    EXPECT_FALSE (player.device.loadFileIntoTransport (text));
    EXPECT_FALSE (player.device.loadFileIntoTransport (folder.folder.getFile().getChildFile ("missing.wav")));
    pumpMessagesFor (100);

    EXPECT_EQ (player.device.getCurrentFile(), a.getFullPathName());
    EXPECT_TRUE (player.recorder.events.isEmpty());
    EXPECT_EQ (player.pull().getMagnitude (0, Player::blockSize), 0.0f);
}
