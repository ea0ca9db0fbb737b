/*
 * Catalogues sample files with their processor UUID and length, both in the saved first section
 * and in a session-only tree that starts empty with each manager. Listing walks either tree newest
 * first and removes entries whose file no longer exists.
 */
#include "SampleManager.h"

SampleManager::SampleManager() : SampleManager (MonotonicClock()) {}

SampleManager::SampleManager (MonotonicClock storeClock) : DataTreeManager (std::move (storeClock))
{
    findAndLoadSaveFile();
}

juce::File SampleManager::getSaveFileLocation()
{
    return getBaseApplicationSaveLocation().getChildFile ("Samples").withFileExtension (".smpl");
}

void SampleManager::createNewStatTree (juce::ValueTree& tree)
{
    if (! tree.getChildWithName ("SamplesLocation").isValid())
        tree.addChild (juce::ValueTree ("SamplesLocation"), 0, nullptr);
}

void SampleManager::catalougeSample (const juce::File& file, const juce::String& processorUUID, double lengthInSeconds)
{
    const auto path = file.getFullPathName();
    // The entry's type is the full path, and no earlier entry is looked for, so cataloguing one
    // file twice lists it twice.
    juce::ValueTree entry { juce::Identifier (path) };
    entry.setProperty ("filePath", path, nullptr);
    entry.setProperty ("processorUUID", processorUUID, nullptr);
    entry.setProperty ("lengthInSeconds", lengthInSeconds, nullptr);

    dataTree.getChild (0).appendChild (entry, nullptr);
    // The session tree gets a copy because a ValueTree node can have only one parent.
    currentSession.appendChild (entry.createCopy(), nullptr);
    save();
}

juce::Array<SampleInfoItem> SampleManager::getAllCataloguedSamples()
{
    return listExistingNewestFirst (dataTree.getChild (0));
}

juce::Array<SampleInfoItem> SampleManager::getSessionCataloguedSamples()
{
    return listExistingNewestFirst (currentSession);
}

juce::Array<SampleInfoItem> SampleManager::listExistingNewestFirst (juce::ValueTree entries)
{
    juce::Array<SampleInfoItem> items;

    // From the end, so removing an entry leaves the ones still to visit in place.
    for (int i = entries.getNumChildren(); --i >= 0;)
    {
        const auto entry = entries.getChild (i);
        const auto path = entry["filePath"].toString();

        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        {
            // Removing a stale entry from the saved section does not call save(); the removal
            // reaches the file with the next save.
            entries.removeChild (i, nullptr);
            continue;
        }

        items.add ({ juce::File (path), entry["processorUUID"].toString(), (double) entry["lengthInSeconds"] });
    }

    return items;
}
