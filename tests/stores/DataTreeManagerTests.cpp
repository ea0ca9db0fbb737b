/*
 * Tests DataTreeManager through TestStore, which has two sections: "First" holds name "default",
 * count 1 and the list 1, 2, 3, and "Second" holds flag true. Loading merges the stored file into
 * these defaults section by section. Saving writes a compressed tree. A save inside a 9-second
 * window, timed by a ManualClock, is deferred, and a pending save is written when the store is
 * destroyed. A forked child checks that no inter-process lock outlives a save, and the last tests
 * cover the array and number helpers and their change notifications.
 */
#include "DataTreeManager.h"
#include "StoreTestHelpers.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Builds a section tree of the given type with each listed property set, without undo.
    juce::ValueTree section (const char* type, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree tree (type);

        for (const auto& [name, value] : properties)
            tree.setProperty (name, value, nullptr);

        return tree;
    }

    /**
        True when another process can take "saveLock" (JUCE keeps it as a record lock on a file
        of that name in /var/tmp, or /tmp). Other tests' stores hold it for a moment while they
        save, so a few tries are made.
    */
    bool anotherProcessCanTakeTheSaveLock()
    {
        const auto folder = juce::File ("/var/tmp").isDirectory() ? juce::File ("/var/tmp") : juce::File ("/tmp");
        const std::string path = folder.getChildFile ("saveLock").getFullPathName().toStdString();

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            // fcntl record locks belong to a process, and a process never conflicts with its own
            // lock, so a forked child is needed to see the lock from outside.
            const auto child = fork();

            if (child == 0)
            {
                // If the lock file does not exist, open fails and the attempt counts as a failure.
                const int fd = open (path.c_str(), O_RDWR);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                // F_SETLK does not wait: it fails at once when another process holds a conflicting
                // lock. _exit skips the atexit handlers and static destructors that the child
                // inherited from the parent.
                _exit (fd >= 0 && fcntl (fd, F_SETLK, &lock) == 0 ? 0 : 1);
            }

            int status = 0;

            // Only a normal exit with status 0 counts as success. A failed fork or a child killed
            // by a signal leads to another try.
            if (child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0)
                return true;

            // Fifty tries, 20 ms apart, give other stores roughly a second to finish their saves.
            juce::Thread::sleep (20);
        }

        return false;
    }

    class DataTreeManagerTest : public ::testing::Test
    {
    protected:
        TempHome home;
        ManualClock clock;
    };
}

TEST_F (DataTreeManagerTest, FirstStartWritesTheDefaultsCompressed)
{
    TestStore store (clock.function());

    ASSERT_TRUE (TestStore::file().existsAsFile());
    juce::MemoryBlock bytes;
    TestStore::file().loadFileAsData (bytes);
    ASSERT_GE (bytes.getSize(), 2u);
    // The file must start with a fixed two-byte header, so it is not the raw tree format, and it
    // must still read back through readStoreFile to the same tree.
    EXPECT_EQ ((juce::uint8) bytes[0], 0x78);
    EXPECT_EQ ((juce::uint8) bytes[1], 0x5E);

    const auto onDisk = readStoreFile (TestStore::file());
    EXPECT_EQ (onDisk.getType().toString(), "Data");
    EXPECT_TRUE (onDisk.isEquivalentTo (store.dataTree));
    EXPECT_EQ ((int) store.getProperty (0, "count"), 1);
    EXPECT_TRUE ((bool) store.getProperty (1, "flag"));
}

TEST_F (DataTreeManagerTest, MergeTable)
{
    // Each row: what the file holds, and what section "First" must hold after loading.
    struct Row
    {
        const char* what;
        juce::ValueTree stored;
        std::function<void (TestStore&)> check;
    };

    // Merging keeps stored values, including values of another type and keys the defaults lack,
    // and adds only missing keys. A stored array is replaced by the default only when it is
    // shorter: a one-element list becomes 1, 2, 3, while lists of three or four elements stay.
    const Row rows[] = {
        { "missing keys get their defaults",
          section ("First", { { "name", "mine" } }),
          [] (TestStore& s)
    { EXPECT_EQ (s.getProperty (0, "name").toString(), "mine");
                              EXPECT_EQ ((int) s.getProperty (0, "count"), 1); } },
        { "a shorter array is replaced by the default",
          section ("First", { { "list", juce::Array<juce::var> { 9 } } }),
          [] (TestStore& s) { EXPECT_EQ (s.getProperty (0, "list"), (juce::var (juce::Array<juce::var> { 1, 2, 3 }))); } },
        { "an array as long as the default stays",
          section ("First", { { "list", juce::Array<juce::var> { 7, 8, 9 } } }),
          [] (TestStore& s) { EXPECT_EQ (s.getProperty (0, "list"), (juce::var (juce::Array<juce::var> { 7, 8, 9 }))); } },
        { "a longer array stays",
          section ("First", { { "list", juce::Array<juce::var> { 7, 8, 9, 10 } } }),
          [] (TestStore& s) { EXPECT_EQ (s.getProperty (0, "list").size(), 4); } },
        { "a scalar of another type stays as stored",
          section ("First", { { "count", "many" }, { "list", 5 } }),
          [] (TestStore& s)
    { EXPECT_EQ (s.getProperty (0, "count").toString(), "many");
                              EXPECT_EQ ((int) s.getProperty (0, "list"), 5); } },
        { "keys the defaults lack are kept",
          section ("First", { { "extra", 42 } }),
          [] (TestStore& s) { EXPECT_EQ ((int) s.getProperty (0, "extra"), 42); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row overwrites the same file before a new store loads it, so no row sees another
        // row's data.
        juce::ValueTree stored ("Data");
        stored.appendChild (row.stored.createCopy(), nullptr);
        writeStoreFile (TestStore::file(), stored);

        TestStore store (clock.function());
        row.check (store);
        EXPECT_TRUE ((bool) store.getProperty (1, "flag")) << "the missing section is added";
    }
}

TEST_F (DataTreeManagerTest, SectionsMoveToTheirIndexAndExtraSectionsFollow)
{
    juce::ValueTree stored ("Data");
    // The sections are stored out of order with an unknown one first. Loading moves "First" and
    // "Second" to indices 0 and 1, keeps their stored values and puts "Extra" after them.
    stored.appendChild (juce::ValueTree ("Extra"), nullptr);
    stored.appendChild (section ("Second", { { "flag", false } }), nullptr);
    stored.appendChild (section ("First", { { "count", 5 } }), nullptr);
    writeStoreFile (TestStore::file(), stored);

    TestStore store (clock.function());
    ASSERT_EQ (store.dataTree.getNumChildren(), 3);
    EXPECT_EQ (store.dataTree.getChild (0).getType().toString(), "First");
    EXPECT_EQ (store.dataTree.getChild (1).getType().toString(), "Second");
    EXPECT_EQ (store.dataTree.getChild (2).getType().toString(), "Extra");
    EXPECT_EQ ((int) store.getProperty (0, "count"), 5);
    EXPECT_FALSE ((bool) store.getProperty (1, "flag"));
}

TEST_F (DataTreeManagerTest, RawTreeLoadsAndIsWrittenBackCompressed)
{
    juce::ValueTree stored ("Data");
    stored.appendChild (section ("First", { { "name", "raw" } }), nullptr);
    // Written uncompressed with writeToStream, to show that loading accepts the raw form and that
    // save replaces it with the form readStoreFile reads.
    TestStore::file().getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (TestStore::file());
        stored.writeToStream (out);
    }

    TestStore store (clock.function());
    EXPECT_EQ (store.getProperty (0, "name").toString(), "raw");

    store.save();
    const auto onDisk = readStoreFile (TestStore::file());
    EXPECT_EQ (onDisk.getChild (0).getProperty ("name").toString(), "raw");
}

TEST_F (DataTreeManagerTest, SaveWithinTheWindowIsDeferredNotDropped)
{
    TestStore store (clock.function());  // its first save opens the window

    // 5000 ms after the first save is inside the window, so save only marks the change as pending.
    clock.advance (5000);
    store.setProperty (0, "name", "second");
    store.save();
    pumpMessagesFor (300);
    EXPECT_EQ (readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString(), "default")
        << "nothing is written inside the 9-second window";

    store.setProperty (0, "name", "third");
    // 5000 + 4100 = 9100 ms after the first save, which is past the window. The deferred write
    // happens once messages are pumped, and it includes the change made after the deferred save
    // call.
    clock.advance (4100);
    EXPECT_TRUE (pumpMessagesUntil ([] { return readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString() == "third"; }, 5000))
        << "the deferred save is written when the window ends, with every change since";
    EXPECT_FALSE (store.hasPendingSave());
}

TEST_F (DataTreeManagerTest, SaveAfterTheWindowWritesAtOnce)
{
    TestStore store (clock.function());
    // Exactly 9000 ms already counts as outside the window, so the file holds the new value
    // without any message pumping.
    clock.advance (9000);
    store.setProperty (0, "name", "later");
    store.save();
    EXPECT_EQ (readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString(), "later");
}

TEST_F (DataTreeManagerTest, PendingChangeIsWrittenWhenTheStoreIsDestroyed)
{
    {
        TestStore store (clock.function());
        // 1000 ms is inside the window, so the change stays pending until the destructor writes
        // it.
        clock.advance (1000);
        store.setProperty (0, "name", "last words");
        store.save();
        EXPECT_TRUE (store.hasPendingSave());
    }

    EXPECT_EQ (readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString(), "last words");
}

TEST_F (DataTreeManagerTest, FailedSaveDoesNotOpenTheWindow)
{
    TestStore store (clock.function());
    clock.advance (10000);

    // A folder in the file's place makes the final rename fail, whatever the user's rights.
    TestStore::file().deleteFile();
    // A file inside a directory of the store file's name turns that path into a non-empty folder.
    TestStore::file().getChildFile ("occupied").create();
    store.setProperty (0, "name", "blocked");
    store.save();
    // The failed attempt leaves the save pending instead of dropping the change.
    EXPECT_TRUE (store.hasPendingSave());

    TestStore::file().deleteRecursively();
    store.save();  // right after: the failed attempt did not start the 9-second window
    EXPECT_EQ (readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString(), "blocked");
    EXPECT_FALSE (store.hasPendingSave());
}

TEST_F (DataTreeManagerTest, SavesLeaveTheInterProcessLockFree)
{
    TestStore store (clock.function());
    // Past the window, so save writes at once and the lock check follows a real write.
    clock.advance (10000);
    store.setProperty (0, "name", "saved");
    store.save();
    ASSERT_FALSE (store.hasPendingSave());

    // A lock kept after a save would stop every other copy of the program from saving.
    EXPECT_TRUE (anotherProcessCanTakeTheSaveLock());
}

TEST_F (DataTreeManagerTest, ArrayAndNumberHelpers)
{
    TestStore store (clock.function());

    // Index 10 on a three-element list appends, giving 1, 2, 3, 4.
    store.setArrayPropertyIndex (0, "list", 10, 4);
    EXPECT_EQ (store.getProperty (0, "list"), (juce::var (juce::Array<juce::var> { 1, 2, 3, 4 }))) << "past the end appends";

    store.setArrayPropertyIndex (0, "list", 0, 9);
    // A negative index changes nothing, as the following expectation shows.
    store.setArrayPropertyIndex (0, "list", -1, 8);
    EXPECT_EQ (store.getProperty (0, "list"), (juce::var (juce::Array<juce::var> { 9, 2, 3, 4 })));

    // addItemToArrayProperty appends even a duplicate 2, while addUniqueItemToArray skips the 2
    // and appends 5.
    store.addItemToArrayProperty (0, "list", 2);
    store.addUniqueItemToArray (0, "list", 2);
    store.addUniqueItemToArray (0, "list", 5);
    EXPECT_EQ (store.getProperty (0, "list"), (juce::var (juce::Array<juce::var> { 9, 2, 3, 4, 2, 5 })));

    store.incrementArrayProperty (0, "list", 0, 1);
    EXPECT_EQ ((int) store.getProperty (0, "list")[0], 10);

    store.incrementProperty (0, "count", 2);
    EXPECT_EQ ((int) store.getProperty (0, "count"), 3);

    // 2^40 does not fit an int. The increment gives exactly 2^40 + 1 read back as a 64-bit value.
    store.setProperty (0, "big", (juce::int64) 1 << 40);
    store.incrementProperty (0, "big", 1);
    EXPECT_EQ ((juce::int64) store.getProperty (0, "big"), ((juce::int64) 1 << 40) + 1);

    store.setProperty (0, "ratio", 0.5);
    store.incrementProperty (0, "ratio", 0.25);
    EXPECT_DOUBLE_EQ ((double) store.getProperty (0, "ratio"), 0.75);

    store.incrementProperty (0, "name", 1);
    store.incrementProperty (1, "flag", 1);
    EXPECT_EQ (store.getProperty (0, "name").toString(), "default") << "strings are left alone";
    EXPECT_TRUE (store.getProperty (1, "flag").isBool()) << "booleans are left alone";

    // Section index 7 does not exist: reading gives void, and writing adds no section.
    EXPECT_TRUE (store.getProperty (7, "count").isVoid()) << "an index past the last section";
    store.setProperty (7, "count", 1);
    EXPECT_EQ (store.dataTree.getNumChildren(), 2);
}

TEST_F (DataTreeManagerTest, ArrayHelpersNotifyEvenWithoutAChange)
{
    TestStore store (clock.function());

    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        int count = 0;
    } counter;

    store.dataTree.addListener (&counter);
    // Both calls leave the list unchanged, yet each sends one property-change notification, so the
    // listener counts two.
    store.addUniqueItemToArray (0, "list", 1);   // already there
    store.setArrayPropertyIndex (0, "list", 0, 1); // same value
    EXPECT_EQ (counter.count, 2);
    store.dataTree.removeListener (&counter);
}
