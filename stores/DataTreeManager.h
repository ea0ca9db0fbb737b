#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

/**
    Base of the persistent stores.

    A store is one property tree of type "Data" whose children, the store's sections, are
    addressed by index. The derived class supplies its sections' defaults and its file, and its
    constructor calls findAndLoadSaveFile() once. Everything here runs on the message thread.

    Saves write the whole tree through a temporary file under the inter-process lock "saveLock".
    At most one save reaches the file per 9 seconds: a save asked for sooner is deferred to the end
    of that window, never dropped, and a store with a deferred or failed save writes it when it is
    destroyed.
*/
class DataTreeManager : private juce::Timer
{
public:
    /** Milliseconds from a steady clock; tests inject their own. */
    using MonotonicClock = std::function<double()>;

    explicit DataTreeManager (MonotonicClock clock = {});
    ~DataTreeManager() override;

    /** The user's application data folder + "KVAudio" / "Quorvantel". */
    static juce::File getBaseApplicationSaveLocation();

    //==============================================================================
    /** Loads the store file, falling back to a fresh file with the defaults. */
    void findAndLoadSaveFile();

    /** Replaces the tree with the defaults and writes it as the store file. */
    void createNewSave();

    /** Writes the whole tree to the store file, now or at the end of the 9-second window. */
    void save();

    /** Reads one file into the tree; false when there is no file or it holds no sound tree. */
    bool reload (const juce::File& file);

    /** Resets the tree to the defaults (in memory only). */
    void unloadDataTree();

    /** Merges the current defaults into a loaded tree. */
    void checkIfDataTreeNeedsUpdate (juce::ValueTree tree);

    /** Adds missing default properties and children, moving default sections to their index. */
    static void updatePropertiesAndChildren (juce::ValueTree existing, const juce::ValueTree& defaults);

    //==============================================================================
    juce::var getProperty (int childIndex, const juce::Identifier& name) const;
    void setProperty (int childIndex, const juce::Identifier& name, const juce::var& value);

    void addItemToArrayProperty (int childIndex, const juce::Identifier& name, const juce::var& value);
    void addUniqueItemToArray (int childIndex, const juce::Identifier& name, const juce::var& value);

    /** Replaces an existing element, or appends the value when the index is past the end. */
    void setArrayPropertyIndex (int childIndex, const juce::Identifier& name, int elementIndex, const juce::var& value);

    /** Adds to a stored int, int64 or double; other stored types are left alone. */
    void incrementProperty (int childIndex, const juce::Identifier& name, const juce::var& amount);
    void incrementArrayProperty (int childIndex, const juce::Identifier& name, int elementIndex, juce::var amount);

    /** True while a change waits for the end of the save window or for a retry. */
    bool hasPendingSave() const noexcept { return savePending; }

    /** The store's tree; other components read it and listen to it. */
    juce::ValueTree dataTree { "Data" };

    static constexpr double minSaveIntervalMs = 9000.0;

    /** Longest wait for the inter-process "saveLock" before a save gives up (and stays pending). */
    static constexpr int saveLockTimeoutMs = 5000;

protected:
    /** Adds the store's sections with their default properties to the given tree. */
    virtual void createNewStatTree (juce::ValueTree& tree) = 0;

    /** The store file. */
    virtual juce::File getSaveFileLocation() = 0;

    juce::File saveFile;

private:
    void timerCallback() override;
    void scheduleDeferredSave (double now);
    bool writeToFile();
    void keepCorruptFile();
    void editArray (int childIndex, const juce::Identifier& name, const std::function<void (juce::Array<juce::var>&)>& edit);

    static void placeInArray (juce::Array<juce::var>& elements, int elementIndex, const juce::var& value);

    static juce::var addAmount (const juce::var& stored, const juce::var& amount);

    juce::InterProcessLock saveFileLock { "saveLock" };
    MonotonicClock clock;
    std::optional<double> lastSaveTime;
    bool savePending = false;

    JUCE_DECLARE_NON_COPYABLE (DataTreeManager)
};
