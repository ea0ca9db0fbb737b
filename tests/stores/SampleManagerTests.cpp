/*
 * Checks that SampleManager lists catalogued samples newest first, drops entries whose file is
 * gone or is a folder from both lists and from its tree, and keeps what was saved for a later
 * instance, whose session list starts empty. Each test gets a temporary home folder and a
 * hand-moved clock, whose function is passed to every SampleManager. makeSample writes real files
 * into that home. filesOf reduces SampleInfoItem lists to their files, so one EXPECT_EQ checks
 * both membership and order.
 */
#include "SampleManager.h"
#include "StoreTestHelpers.h"
#include "TempHome.h"

#include <gtest/gtest.h>

namespace
{
    class SampleManagerTest : public ::testing::Test
    {
    protected:
        // The file must really exist, because listing drops any entry whose file is missing.
        juce::File makeSample (const juce::String& name)
        {
            auto file = home.getFolder().getChildFile (name);
            file.replaceWithText ("RIFF");
            return file;
        }

        // Keeps the items' order, so a comparison against a literal array also checks newest-first
        // ordering.
        static juce::Array<juce::File> filesOf (const juce::Array<SampleInfoItem>& items)
        {
            juce::Array<juce::File> files;

            for (const auto& item : items)
                files.add (item.file);

            return files;
        }

        // Folder that every sample file in these tests is written into.
        TempHome home;
        // Never advanced in these tests; its function is only handed to each SampleManager.
        ManualClock clock;
    };
}

TEST_F (SampleManagerTest, EmptyCatalogue)
{
    SampleManager samples (clock.function());
    EXPECT_TRUE (samples.getAllCataloguedSamples().isEmpty());
    EXPECT_TRUE (samples.getSessionCataloguedSamples().isEmpty());
    // The entries section is child 0 and exists with its type even before anything is catalogued.
    EXPECT_EQ (samples.dataTree.getChild (0).getType().toString(), "SamplesLocation");
}

TEST_F (SampleManagerTest, ListsNewestFirstAndPrunesMissingFiles)
{
    const auto first = makeSample ("first.wav"), second = makeSample ("second.wav"), third = makeSample ("third.wav");

    {
        SampleManager samples (clock.function());
        // Catalogued in the order first, second, third, so the listing below expects the reverse,
        // with third (3.5 s) at index 0.
        samples.catalougeSample (first, "test", 1.5);
        samples.catalougeSample (second, "test", 2.5);
        samples.catalougeSample (third, "test", 3.5);

        const auto all = samples.getAllCataloguedSamples();
        EXPECT_EQ (filesOf (all), (juce::Array<juce::File> { third, second, first }));
        EXPECT_EQ (all[0].processorUUID, "test");
        EXPECT_DOUBLE_EQ (all[0].lengthInSeconds, 3.5);
        EXPECT_EQ (filesOf (samples.getSessionCataloguedSamples()), (juce::Array<juce::File> { third, second, first }));

        // The tree keeps catalogue order, so child 0 is the first sample; its type is its full
        // path, and filePath repeats that path.
        const auto entry = samples.dataTree.getChild (0).getChild (0);
        EXPECT_EQ (entry.getType().toString(), first.getFullPathName());
        EXPECT_EQ (entry["filePath"].toString(), first.getFullPathName());

        // Deleting the file on disk is enough: the next listing drops it and also removes its tree
        // child, taking the section from 3 children to 2.
        second.deleteFile();
        EXPECT_EQ (filesOf (samples.getAllCataloguedSamples()), (juce::Array<juce::File> { third, first }));
        EXPECT_EQ (samples.dataTree.getChild (0).getNumChildren(), 2);
        EXPECT_EQ (filesOf (samples.getSessionCataloguedSamples()), (juce::Array<juce::File> { third, first }));
        // Saved before the scope ends, so the instance below loads the pruned list of two.
        samples.save();
    }

    // Saves came within seconds of each other; none was lost. A new run has no session list.
    SampleManager samples (clock.function());
    EXPECT_EQ (filesOf (samples.getAllCataloguedSamples()), (juce::Array<juce::File> { third, first }));
    EXPECT_TRUE (samples.getSessionCataloguedSamples().isEmpty());
}

TEST_F (SampleManagerTest, FoldersAndIncompleteEntries)
{
    SampleManager samples (clock.function());
    const auto folder = home.getFolder().getChildFile ("folder.wav");
    folder.createDirectory();
    // A directory with a .wav name is accepted here but must not be listed.
    samples.catalougeSample (folder, "test", 1.0);

    const auto plain = makeSample ("plain.wav");
    // A hand-made entry with only filePath set still lists, with an empty processorUUID and a
    // length of zero.
    juce::ValueTree entry { juce::Identifier (plain.getFullPathName()) };
    entry.setProperty ("filePath", plain.getFullPathName(), nullptr);
    samples.dataTree.getChild (0).appendChild (entry, nullptr);

    const auto all = samples.getAllCataloguedSamples();
    ASSERT_EQ (all.size(), 1) << "a folder counts as a missing file";
    EXPECT_EQ (all[0].file, plain);
    EXPECT_EQ (all[0].processorUUID, "");
    EXPECT_EQ (all[0].lengthInSeconds, 0.0);
}
