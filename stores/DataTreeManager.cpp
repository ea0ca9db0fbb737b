/*
 * Keeps a store's property tree in memory and in its file. findAndLoadSaveFile() reloads the file
 * and merges the current defaults into it, or sets an unusable file aside and starts from the
 * defaults. The setters change sections in place, so the tree's listeners hear each change. save()
 * writes at once or, inside the save window, leaves the write to the timer. writeToFile() is the
 * one writer; savePending marks a change the file still lacks, and the destructor writes it.
 */
#include "DataTreeManager.h"
#include "StoreFileFormat.h"

namespace
{
    // While a save is deferred the timer looks at the clock at least this often, so an injected
    // clock that jumps ahead is noticed promptly.
    constexpr int maxDeferredSaveCheckMs = 250;
}

// An empty clock is replaced by the millisecond counter, so clock() can be called unchecked
// everywhere else.
DataTreeManager::DataTreeManager (MonotonicClock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : MonotonicClock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
}

DataTreeManager::~DataTreeManager()
{
    stopTimer();

    // Nothing asked for may be lost: a deferred or failed save is written now, whatever the window.
    if (savePending)
        writeToFile();
}

juce::File DataTreeManager::getBaseApplicationSaveLocation()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KVAudio")
        .getChildFile ("Quorvantel");
}

//==============================================================================
void DataTreeManager::findAndLoadSaveFile()
{
    saveFile = getSaveFileLocation();

    if (reload (saveFile))
        return;

    // Reaching here with an existing file means it was too big, unreadable or not a valid tree;
    // moving it aside keeps the defaults from overwriting it.
    if (saveFile.exists())
        keepCorruptFile();

    // The defaults are in memory whether or not the fresh file can be written; a later save
    // tries again, so start-up never loops on an unwritable folder.
    createNewSave();
}

void DataTreeManager::keepCorruptFile()
{
    const auto corruptCopy = saveFile.getSiblingFile (saveFile.getFileName() + ".corrupt");
    saveFile.moveFileTo (corruptCopy);
}

void DataTreeManager::createNewSave()
{
    if (saveFile == juce::File())
        saveFile = getSaveFileLocation();

    saveFile.getParentDirectory().createDirectory();
    unloadDataTree();
    save();
}

bool DataTreeManager::reload (const juce::File& file)
{
    juce::MemoryBlock bytes;

    // The size check comes before loading, so an oversized file is never read into memory; a
    // missing or unset file also gives false.
    if (file == juce::File() || ! file.existsAsFile()
        || file.getSize() > (juce::int64) StoreFileFormat::maxTreeBytes
        || ! file.loadFileAsData (bytes))
        return false;

    const auto loaded = StoreFileFormat::read (bytes.getData(), bytes.getSize());

    if (! loaded.isValid())
        return false;

    // Copying into the existing dataTree, rather than assigning a new tree, keeps the listeners
    // other components attached to it.
    dataTree.copyPropertiesAndChildrenFrom (loaded, nullptr);
    checkIfDataTreeNeedsUpdate (dataTree);

    // Every property of every section is announced, so listeners re-read loaded values even where
    // they equal the old ones; grandchildren are not announced.
    for (auto child : dataTree)
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));

    return true;
}

void DataTreeManager::unloadDataTree()
{
    juce::ValueTree defaults ("Data");
    createNewStatTree (defaults);
    dataTree.copyPropertiesAndChildrenFrom (defaults, nullptr);
}

void DataTreeManager::checkIfDataTreeNeedsUpdate (juce::ValueTree tree)
{
    if (! tree.isValid())
        return;

    juce::ValueTree defaults ("temp");
    createNewStatTree (defaults);
    updatePropertiesAndChildren (tree, defaults);
}

// A missing property takes its default; a stored array shorter than a non-empty default array is
// replaced by a copy of it, so stored [1, 2] against default [0, 0, 0] becomes [0, 0, 0]; any
// other stored value, even of another type, is kept. Children match by type, the first of a type
// winning, and children absent from the defaults stay.
void DataTreeManager::updatePropertiesAndChildren (juce::ValueTree existing, const juce::ValueTree& defaults)
{
    for (int i = 0; i < defaults.getNumProperties(); ++i)
    {
        const auto name = defaults.getPropertyName (i);
        const auto& defaultValue = defaults[name];

        if (! existing.hasProperty (name))
        {
            existing.setProperty (name, defaultValue, nullptr);
        }
        else if (const auto* stored = existing[name].getArray())
        {
            const auto* defaultArray = defaultValue.getArray();

            if (defaultArray != nullptr && ! defaultArray->isEmpty() && stored->size() < defaultArray->size())
                existing.setProperty (name, juce::Array<juce::var> (*defaultArray), nullptr);
        }
    }

    int position = 0;

    for (const auto& defaultChild : defaults)
    {
        auto child = existing.getChildWithName (defaultChild.getType());

        if (! child.isValid())
        {
            child = juce::ValueTree (defaultChild.getType());
            existing.addChild (child, position, nullptr);
        }
        else if (existing.indexOf (child) != position)
        {
            // A section found elsewhere moves to its default index: existing [B, A] against
            // defaults [A, B] moves A from 1 to 0, after which B already sits at 1.
            existing.moveChild (existing.indexOf (child), juce::jmin (position, existing.getNumChildren() - 1), nullptr);
        }

        updatePropertiesAndChildren (child, defaultChild);
        position = juce::jmin (position + 1, existing.getNumChildren());
    }
}

//==============================================================================
void DataTreeManager::save()
{
    if (saveFile == juce::File())
        return;

    const auto now = clock();

    // lastSaveTime is set only by a successful write, so the first save and the save after a
    // failed write go straight to the file.
    if (lastSaveTime.has_value() && now - *lastSaveTime < minSaveIntervalMs)
    {
        scheduleDeferredSave (now);
        return;
    }

    // A failed write leaves savePending set but arms no timer; the change waits for the next
    // save() or for the destructor.
    if (writeToFile())
        lastSaveTime = now;
}

void DataTreeManager::scheduleDeferredSave (double now)
{
    savePending = true;
    // E.g. last write at 1000 ms, now 4000 ms: 6000 ms remain, the timer gets 250 ms, and each
    // callback calls save() again, which re-arms it until the window has passed.
    const auto untilWindowEnds = (int) std::ceil (*lastSaveTime + minSaveIntervalMs - now);
    startTimer (juce::jlimit (1, maxDeferredSaveCheckMs, untilWindowEnds));
}

void DataTreeManager::timerCallback()
{
    stopTimer();

    if (savePending)
        save();
}

bool DataTreeManager::writeToFile()
{
    // Until this write succeeds the change is still owed to the file.
    savePending = true;

    // Another copy of the program holds the lock only while it writes; one that hangs must not
    // hang this one, so the wait is bounded and the change stays owed to a later save.
    if (! saveFileLock.enter (saveLockTimeoutMs))
        return false;

    const juce::ScopeGuard releaseLock { [this] { saveFileLock.exit(); } };

    juce::TemporaryFile temporary (saveFile);

    {
        // The stream lives in this block so it is flushed and closed before the temporary file
        // replaces the store file.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        StoreFileFormat::write (dataTree, out);
        out.flush();

        if (! out.getStatus().wasOk())
            return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return false;

    savePending = false;
    return true;
}

//==============================================================================
juce::var DataTreeManager::getProperty (int childIndex, const juce::Identifier& name) const
{
    return dataTree.getChild (childIndex).getProperty (name);
}

void DataTreeManager::setProperty (int childIndex, const juce::Identifier& name, const juce::var& value)
{
    auto child = dataTree.getChild (childIndex);

    if (child.isValid())
        child.setProperty (name, value, nullptr);
}

void DataTreeManager::editArray (int childIndex, const juce::Identifier& name, const std::function<void (juce::Array<juce::var>&)>& edit)
{
    auto child = dataTree.getChild (childIndex);

    if (! child.isValid())
        return;

    // A missing or non-array property is not created: the edit is skipped and listeners only get a
    // change message.
    const auto* stored = child[name].getArray();

    if (stored == nullptr)
    {
        child.sendPropertyChangeMessage (name);
        return;
    }

    juce::Array<juce::var> elements (*stored);
    edit (elements);
    const juce::var updated (std::move (elements));

    // Array edits notify the section's listeners even when the array ends up unchanged.
    if (child[name] == updated)
        child.sendPropertyChangeMessage (name);
    else
        child.setProperty (name, updated, nullptr);
}

void DataTreeManager::placeInArray (juce::Array<juce::var>& elements, int elementIndex, const juce::var& value)
{
    // A negative index changes nothing; an index at or past the end appends, so with 3 elements
    // index 7 puts the value at index 3.
    if (elementIndex < 0)
        return;

    if (elementIndex < elements.size())
        elements.set (elementIndex, value);
    else
        elements.add (value);
}

void DataTreeManager::addItemToArrayProperty (int childIndex, const juce::Identifier& name, const juce::var& value)
{
    editArray (childIndex, name, [&] (juce::Array<juce::var>& elements) { elements.add (value); });
}

void DataTreeManager::addUniqueItemToArray (int childIndex, const juce::Identifier& name, const juce::var& value)
{
    editArray (childIndex, name, [&] (juce::Array<juce::var>& elements) { elements.addIfNotAlreadyThere (value); });
}

void DataTreeManager::setArrayPropertyIndex (int childIndex, const juce::Identifier& name, int elementIndex, const juce::var& value)
{
    editArray (childIndex, name, [&] (juce::Array<juce::var>& elements) { placeInArray (elements, elementIndex, value); });
}

juce::var DataTreeManager::addAmount (const juce::var& stored, const juce::var& amount)
{
    // The stored value's type decides the arithmetic and the amount is converted to it: stored int
    // 5 plus 2.7 gives 7, since the amount becomes 2.
    if (stored.isInt())
        return (int) stored + (int) amount;

    if (stored.isInt64())
        return (juce::int64) stored + (juce::int64) amount;

    if (stored.isDouble())
        return (double) stored + (double) amount;

    return {};
}

void DataTreeManager::incrementProperty (int childIndex, const juce::Identifier& name, const juce::var& amount)
{
    const auto sum = addAmount (getProperty (childIndex, name), amount);

    if (! sum.isVoid())
        setProperty (childIndex, name, sum);
}

void DataTreeManager::incrementArrayProperty (int childIndex, const juce::Identifier& name, int elementIndex, juce::var amount)
{
    if (! getProperty (childIndex, name).isArray())
        return;

    editArray (childIndex, name, [&] (juce::Array<juce::var>& elements)
    {
        // Out of range, elements[] yields void, so an index past the end adds nothing here, unlike
        // setArrayPropertyIndex; listeners still get a change message.
        if (const auto sum = addAmount (elements[elementIndex], amount); ! sum.isVoid())
            placeInArray (elements, elementIndex, sum);
    });
}
