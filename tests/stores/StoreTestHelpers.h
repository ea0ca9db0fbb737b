#pragma once

#include "DataTreeManager.h"

#include "MessagePump.h"

#include <atomic>
#include <functional>

/** A clock the test moves by hand, in milliseconds. */
struct ManualClock
{
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>> (1000000.0);

    DataTreeManager::MonotonicClock function() const
    {
        return [t = now] { return t->load(); }; }
    void advance (double ms) { *now = *now + ms; }
};

/** The tree held in a store file, read back independently of the store. */
inline juce::ValueTree readStoreFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::ValueTree::readFromGZIPData (bytes.getData(), bytes.getSize());
}

/** Writes a tree as the stores do: a zlib stream (level 5) of the binary tree form. */
inline void writeStoreFile (const juce::File& file, const juce::ValueTree& tree)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::GZIPCompressorOutputStream zip (out, 5);
    tree.writeToStream (zip);
}

/** A store with two sections: "First" (a number, a text, an array) and "Second" (a flag). */
class TestStore : public DataTreeManager
{
public:
    explicit TestStore (MonotonicClock storeClock = {}) : DataTreeManager (std::move (storeClock))
    {
        findAndLoadSaveFile();
    }

    static juce::File file() { return getBaseApplicationSaveLocation().getChildFile ("Test.store"); }

protected:
    void createNewStatTree (juce::ValueTree& tree) override
    {
        if (! tree.getChildWithName ("First").isValid())
            tree.addChild (juce::ValueTree ("First"), 0, nullptr);

        if (! tree.getChildWithName ("Second").isValid())
            tree.addChild (juce::ValueTree ("Second"), 1, nullptr);

        auto first = tree.getChildWithName ("First");
        first.setProperty ("count", 1, nullptr);
        first.setProperty ("name", "default", nullptr);
        first.setProperty ("list", juce::Array<juce::var> { 1, 2, 3 }, nullptr);
        tree.getChildWithName ("Second").setProperty ("flag", true, nullptr);
    }

    juce::File getSaveFileLocation() override { return file(); }
};
