/*
 * Drags a recorded take out of the waveform view, shown in a real window on a private X server,
 * into an XDND drop target on the same display, and checks which WAV file each drop carries. Each
 * test builds a WindowedWaveform, which shows the rig's view, waits for its window to appear and
 * points the rig's sample folder into its temporary home. The target's getDrops holds the URI
 * lists it received, in order, so the n-th successful drag is read at index n-1. Two helpers turn
 * a drop into a local file and count a WAV's frames.
 */
#include "WaveformRig.h"

#include "MessagePump.h"
#include "XdndDropTarget.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

namespace
{
    // The wait for a drag that should land; noDropWaitMs is the shorter watch after which a drag
    // that must not land counts as having dropped nothing.
    constexpr int dropTimeoutMs = 20000;
    constexpr int noDropWaitMs = 3000;

    // The display outlives the test and JUCE's shutdown: Xlib ends the process when the server
    // that JUCE is connected to goes away.
    XvfbDisplay& sharedDisplay()
    {
        static XvfbDisplay display;
        return display;
    }

    /** The rig's view in a real window on a private X display, next to a real drop target. */
    struct WindowedWaveform
    {
        WindowedWaveform()
        {
            // waitForWindow looks for this name, so it must match the string used in the wait
            // below.
            host.setName ("WaveformHost");
            host.setBounds (50, 50, 600, 150);
            host.addAndMakeVisible (rig.view);
            // The view is inset by 20 pixels on every side, so it is 560 by 110 inside the 600 by
            // 150 host and viewCentre falls inside it.
            rig.view.setBounds (host.getLocalBounds().reduced (20));
            host.addToDesktop (0);
            host.setVisible (true);
            // The message loop runs until the display reports the named window or 10000 ms pass;
            // the result is kept for each test to assert before it drags.
            windowShown = pumpMessagesUntil ([this] { return display.waitForWindow ("WaveformHost", 20).has_value(); }, 10000);

            // The folder is created here because its path comes from the rig's home;
            // setSampleFolder stores it as the default save location that drags write into.
            sampleFolder.createDirectory();
            rig.setSampleFolder (sampleFolder);
        }

        ~WindowedWaveform()
        {
            // The window leaves the desktop before any member is destroyed, the rig's view
            // included.
            host.removeFromDesktop();
        }

        // Screen coordinates, the form in which the target's dragFrom receives the starting point.
        juce::Point<int> viewCentre() const { return rig.view.getScreenBounds().getCentre(); }

        juce::Array<juce::File> wavFiles() const
        {
            // Lists only the folder's own .wav files, not subfolders, sorted so that counts and
            // order stay stable.
            auto files = sampleFolder.findChildFiles (juce::File::findFiles, false, "*.wav");
            files.sort();
            return files;
        }

        // Members start in declaration order: the display before the window, sampleFolder after
        // the rig whose home it reads, and the target last, at x 800, to the right of the host
        // that spans 50 to 650.
        XvfbDisplay& display = sharedDisplay();
        WaveformRig rig;
        juce::Component host;
        bool windowShown = false;
        juce::File sampleFolder { rig.home.getFolder().getChildFile ("Samples") };
        XdndDropTarget target { display, { 800, 50, 300, 200 } };
    };

    juce::File droppedFile (const juce::StringArray& uris)
    {
        // Any drop that does not hold exactly one URI gives a default File, which equals no
        // expected file, so the check fails.
        return uris.size() == 1 ? juce::URL (uris[0]).getLocalFile() : juce::File();
    }

    juce::int64 framesIn (const juce::File& wav)
    {
        // The reader owns the stream; -1 when the file is missing or is not a readable WAV, which
        // never equals an expected count.
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (wav.createInputStream().release(), true));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }
}

TEST (WaveFormDrag, DragsOneNewFileUntilTheTrimChangesAndNeverTouchesAnExistingOne)
{
    WindowedWaveform w;
    ASSERT_TRUE (w.windowShown);
    ASSERT_TRUE (w.target.isReady());

    // One WAV file already there, under the name that counting alone would pick next.
    const auto existing = w.sampleFolder.getChildFile ("New Sample 2.wav");
    // The name "New Sample 2" is now taken by a file that is not a recording.
    ASSERT_TRUE (existing.replaceWithText ("someone else's sample"));
    w.rig.record (24000, [] (juce::int64) { return 0.25f; });

    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (1, dropTimeoutMs));
    const auto first = droppedFile (w.target.getDrops()[0]);
    // The save skips the taken name instead of overwriting it.
    EXPECT_EQ (first, w.sampleFolder.getChildFile ("New Sample 3.wav"));
    EXPECT_EQ (framesIn (first), 24000);

    // A second drag with an unchanged trim hands over the same file: no new name, and still two
    // WAVs (the existing one and the first take).
    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (2, dropTimeoutMs));
    EXPECT_EQ (droppedFile (w.target.getDrops()[1]), first);
    EXPECT_EQ (w.wavFiles().size(), 2);

    // Trim 0.25 to 0.75 keeps half the take: 24000 × 0.5 = 12000 frames, saved under the next free
    // name.
    w.rig.processor.setTrimRange (0.25f, 0.75f);
    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (3, dropTimeoutMs));
    const auto second = droppedFile (w.target.getDrops()[2]);
    EXPECT_EQ (second, w.sampleFolder.getChildFile ("New Sample 4.wav"));
    EXPECT_EQ (framesIn (second), 12000);
    EXPECT_EQ (framesIn (first), 24000);
    EXPECT_EQ (existing.loadFileAsString(), "someone else's sample");
    EXPECT_EQ (w.wavFiles().size(), 3);

    juce::StringArray catalogued;

    for (const auto& item : w.rig.processor.sampleManager->getSessionCataloguedSamples())
        catalogued.add (item.file.getFullPathName());

    // The descending sort puts the "New Sample 4" path before "New Sample 3"; the file that was
    // already there is not catalogued.
    catalogued.sort (false);
    EXPECT_EQ (catalogued, juce::StringArray (first.getFullPathName(), second.getFullPathName()));
    EXPECT_TRUE (w.rig.alerts.isEmpty()) << w.rig.alerts.joinIntoString ("\n");
}

TEST (WaveFormDrag, ADragThatCannotWriteDragsNothingAndSaysWhyAndTheNextOneTriesAgain)
{
    WindowedWaveform w;
    ASSERT_TRUE (w.windowShown);
    ASSERT_TRUE (w.target.isReady());
    w.rig.record (24000, [] (juce::int64) { return 0.25f; });

    struct Case
    {
        const char* name;
        juce::File folder;
        bool enabled;
        const char* alertPart;     // nullptr: no alert
    };

    // A folder of the kernel's takes no files, not even from root.
    const Case cases[] = { { "unwritable folder", juce::File ("/proc/self"), true, "could not save the recording to /proc/self/New Sample 1.wav" },
                           { "missing folder", w.sampleFolder.getChildFile ("gone"), true, "sample folder does not exist" },
                           { "disabled view", w.sampleFolder, false, nullptr } };

    // Folder and enabled state carry over from one case to the next, so every case sets both of
    // them.
    for (const auto& c : cases)
    {
        w.rig.alerts.clear();
        w.rig.setSampleFolder (c.folder);
        w.rig.view.setEnabled (c.enabled);

        EXPECT_FALSE (w.target.dragFrom (w.viewCentre(), noDropWaitMs)) << c.name;
        EXPECT_FALSE (w.target.waitForDrops (1, noDropWaitMs)) << c.name;
        // No file was written for any of the three causes.
        EXPECT_FALSE (w.rig.processor.savedToFile.load()) << c.name;
        EXPECT_TRUE (w.wavFiles().isEmpty()) << c.name;

        if (c.alertPart == nullptr)
            EXPECT_TRUE (w.rig.alerts.isEmpty()) << c.name;
        else
            EXPECT_TRUE (w.rig.alerts.size() == 1 && w.rig.alerts[0].contains (c.alertPart)) << c.name << ": " << w.rig.alerts.joinIntoString ("\n");
    }

    // With the folder and the view restored, the next drag saves at once; the name "New Sample 1"
    // shows that the failed cases left no file behind.
    w.rig.setSampleFolder (w.sampleFolder);
    w.rig.view.setEnabled (true);
    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (1, dropTimeoutMs));
    EXPECT_EQ (droppedFile (w.target.getDrops()[0]), w.sampleFolder.getChildFile ("New Sample 1.wav"));
}

TEST (WaveFormDrag, ASavedFileThatWasRemovedIsNotDraggedUntilTheTrimChanges)
{
    WindowedWaveform w;
    ASSERT_TRUE (w.windowShown);
    ASSERT_TRUE (w.target.isReady());
    w.rig.record (24000, [] (juce::int64) { return 0.25f; });

    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (1, dropTimeoutMs));
    // The saved file is removed behind the view's back.
    ASSERT_TRUE (droppedFile (w.target.getDrops()[0]).deleteFile());

    // With the trim unchanged, the view still refers to the deleted file, and this drag must not
    // land.
    EXPECT_FALSE (w.target.dragFrom (w.viewCentre(), noDropWaitMs));
    EXPECT_FALSE (w.target.waitForDrops (2, noDropWaitMs));
    EXPECT_TRUE (w.wavFiles().isEmpty());

    // A new trim, 0 to 0.5, makes a new save: 48000 × 0.25 = 12000 frames.
    w.rig.processor.setTrimRange (0.0f, 0.5f);
    ASSERT_TRUE (w.target.dragFrom (w.viewCentre()));
    ASSERT_TRUE (w.target.waitForDrops (2, dropTimeoutMs));
    EXPECT_EQ (framesIn (droppedFile (w.target.getDrops()[1])), 12000);
}
