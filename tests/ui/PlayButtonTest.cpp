#include "ProcessorOnAlsaDefault.h"
#include "SampleLibraryRig.h"
#include "PulseServer.h"
#include "ToneAnalysis.h"

#include <PlayButton.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    using State = AudioFilePlaybackDevice::PlaybackState;

    /** A row's play button as the table makes it. */
    std::unique_ptr<PlayButton> makeButton (const juce::File& file, SampleLibraryRig& library)
    {
        auto button = std::make_unique<PlayButton> (file, *library.rig.processor);
        button->setClickingTogglesState (true);
        button->setLookAndFeel (&library.lnf);
        button->setSize (36, 38);
        return button;
    }

    bool shows (const PlayButton& button, const std::unique_ptr<juce::Drawable>& icon)
    {
        return button.icon.getPath() == icon->getOutlineAsPath();
    }

    /** Playing: on, the pause icon, no spinner. */
    bool isPlaying (const PlayButton& button, const Icons& icons)
    {
        return button.getToggleState() && shows (button, icons.pauseIcon) && ! button.isSpinning();
    }

    /** Idle: off, the sound bars. */
    bool isIdle (const PlayButton& button, const Icons& icons)
    {
        return ! button.getToggleState() && shows (button, icons.soundBarsIcon);
    }

    /** Counts the player's loads. */
    struct LoadCounter : public AudioFilePlaybackDevice::Listener
    {
        explicit LoadCounter (AudioFilePlaybackDevice& p) : player (p) { player.listeners.add (this); }
        ~LoadCounter() override { player.listeners.remove (this); }
        void fileSourceChanged (const juce::File&) override { ++loads; }

        AudioFilePlaybackDevice& player;
        std::atomic<int> loads { 0 };
    };
}

TEST (SerialJobQueue, RunsJobsOneAtATimeInPostingOrder)
{
    std::vector<int> order;
    std::atomic<int> running { 0 }, overlaps { 0 };

    {
        juce::SharedResourcePointer<SerialJobQueue> queue;

        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE (queue->post ([&, i]
            {
                if (++running > 1)
                    ++overlaps;

                juce::Thread::sleep (1);
                order.push_back (i);
                --running;
            }));
    }   // the last holder lets every queued job run first

    std::vector<int> expected (20);
    std::iota (expected.begin(), expected.end(), 0);
    EXPECT_EQ (order, expected);
    EXPECT_EQ (overlaps.load(), 0);
}

TEST (PlayButton, HoverShowsThePlayIconOnlyWhileIdle)
{
    SampleLibraryRig library;
    juce::SharedResourcePointer<Icons> icons;
    auto button = makeButton (library.addSample ("New Sample 1.wav"), library);

    EXPECT_TRUE (isIdle (*button, *icons));
    button->setState (juce::Button::buttonOver);
    EXPECT_TRUE (shows (*button, icons->playIcon));
    button->setState (juce::Button::buttonNormal);
    EXPECT_TRUE (shows (*button, icons->soundBarsIcon));

    // The colours of the icon follow the palette's accent.
    EXPECT_EQ (button->findColour (paletteColour3Id), library.lnf.accentColour);
    EXPECT_EQ (button->findColour (paletteColour9Id), library.lnf.accentColour);
}

TEST (PlayButton, FilesDifferingOnlyInCaseAreTwoFiles)
{
    SampleLibraryRig library;
    juce::SharedResourcePointer<Icons> icons;
    auto& player = library.rig.processor->samplePlayer;

    const auto lower = library.addSample ("kick.wav", 2.0);
    const auto upper = library.addSample ("Kick.wav", 2.0);
    auto first = makeButton (lower, library);
    auto second = makeButton (upper, library);

    SampleLibraryRig::click (*first);
    EXPECT_TRUE (first->getToggleState());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*first, *icons); }, 10000));
    EXPECT_EQ (player.getCurrentFile(), lower.getFullPathName());

    SampleLibraryRig::click (*second);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*second, *icons) && isIdle (*first, *icons); }, 10000));
    EXPECT_EQ (player.getCurrentFile(), upper.getFullPathName());
    EXPECT_EQ (player.getPlaybackState(), State::playing);
}

TEST (PlayButton, MissingFileOnlyTurnsTheButtonOn)
{
    SampleLibraryRig library;
    LoadCounter counter (library.rig.processor->samplePlayer);
    auto button = makeButton (library.folder.getChildFile ("Gone.wav"), library);

    SampleLibraryRig::click (*button);
    pumpMessagesFor (100);
    EXPECT_TRUE (button->getToggleState());
    EXPECT_FALSE (button->isSpinning());
    EXPECT_EQ (counter.loads.load(), 0);
}

TEST (PlayButton, ButtonDestroyedWhileItsJobRuns)
{
    SampleLibraryRig library;
    auto& player = library.rig.processor->samplePlayer;
    const auto file = library.addSample ("New Sample 1.wav", 2.0);

    // Several clicks queue jobs; the buttons go while the jobs still run or wait.
    for (int i = 0; i < 5; ++i)
    {
        auto button = makeButton (file, library);
        SampleLibraryRig::click (*button);

        if (i % 2 == 1)
            SampleLibraryRig::click (*button);
    }

    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.getCurrentFile() == file.getFullPathName(); }, 10000));
    pumpMessagesFor (200);

    // What the jobs and the player posted found no button; a new one works as before.
    juce::SharedResourcePointer<Icons> icons;
    player.setPlaybackState (State::stopped, juce::sendNotification);
    auto button = makeButton (file, library);
    SampleLibraryRig::click (*button);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*button, *icons); }, 10000));
}

// The whole path: the table's buttons drive the processor's sample player, whose output reaches
// a private sound server through ALSA's "default" device.
TEST (PlayButton, PlaysThroughTheSoundServer)
{
    PulseServer server;
    ASSERT_TRUE (server.isRunning());
    setenv ("PULSE_SERVER", server.getAddress().toRawUTF8(), 1);   // for the ALSA plugin of this process

    SampleLibraryRig library;
    juce::SharedResourcePointer<Icons> icons;
    auto& player = library.rig.processor->samplePlayer;

    // Added oldest first, so the rows are: short (0), second (1), first (2).
    const auto first = library.addSample ("First.wav", 8.0);   // rewritten below: 2 s of tone, then silence
    ASSERT_TRUE (SampleLibraryRig::writeTone (first, 440.0, 8.0, 2.0));
    library.addSample ("Second.wav", 8.0, true, 660.0);
    library.addSample ("Short.wav", 0.5, true, 880.0);

    library.rig.connectCapture();   // the processor plays only once a capture reader exists

    ProcessorOnAlsaDefault output (*library.rig.processor);
    ASSERT_TRUE (output.getError().isEmpty()) << output.getError();

    SampleChart chart (*library.rig.processor);
    chart.addColumn ({}, SampleChart::playColumnId, 0.04f);
    chart.addColumn ("Sample", SampleChart::nameColumnId, 0.6f);
    chart.setSize (900, 600);
    chart.setData (library.samples->getAllCataloguedSamples());

    const auto button = [&] (int row) { return dynamic_cast<PlayButton*> (chart.getTable().getCellComponent (SampleChart::playColumnId, row)); };
    ASSERT_NE (button (2), nullptr);

    const auto level = [&] (double frequency)
    {
        const auto recorded = server.record ("main.monitor", 9600);
        return recorded.empty() ? -1.0 : ToneAnalysis::amplitudeAt (recorded, 2, 0, frequency, PulseServer::sampleRate);
    };

    const auto sounds = [&] (double frequency)
    {
        return pumpMessagesUntil ([&] { return level (frequency) > 0.2; }, 15000);
    };

    LoadCounter counter (player);

    // The first file sounds from a stream of this process.
    SampleLibraryRig::click (*button (2));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*button (2), *icons); }, 10000));
    EXPECT_TRUE (sounds (440.0));

    bool ourStream = false;

    for (const auto& input : server.getSinkInputs())
        ourStream = ourStream || input.processId == (int) getpid();

    EXPECT_TRUE (ourStream);

    // Past its two seconds of tone, off and on again: it plays from its start, without a new load.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return level (440.0) < 0.05; }, 15000));
    SampleLibraryRig::click (*button (2));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isIdle (*button (2), *icons); }, 10000));
    SampleLibraryRig::click (*button (2));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*button (2), *icons); }, 10000));
    EXPECT_TRUE (sounds (440.0));
    EXPECT_EQ (counter.loads.load(), 1);

    // A second row's button turns the first off.
    SampleLibraryRig::click (*button (1));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isPlaying (*button (1), *icons) && isIdle (*button (2), *icons); }, 10000));
    EXPECT_TRUE (sounds (660.0));
    EXPECT_LT (level (440.0), 0.05);

    // A file that plays to its end turns its button off.
    SampleLibraryRig::click (*button (0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return isIdle (*button (1), *icons); }, 10000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return button (0)->getToggleState(); }, 10000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return isIdle (*button (0), *icons); }, 15000));
    EXPECT_EQ (player.getPlaybackState(), State::stopped);

    unsetenv ("PULSE_SERVER");
}
