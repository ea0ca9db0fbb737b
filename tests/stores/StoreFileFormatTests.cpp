/*
 * Tests StoreFileFormat::read and write, which the stores use for their files, and checks what a
 * store does when its file is damaged. sampleTree holds one of each var kind. compressed and raw
 * serialise it with the store writer and with JUCE's plain binary form, and readBlock parses
 * either one back. Damaged inputs are made by truncating, flipping or appending to good data, or
 * by hand with bytes, and each one must read as an invalid tree. The corrupt-file test loads a
 * TestStore from each damaged file on another thread with a one-second limit, then checks the
 * defaults and the kept copy.
 */
#include "StoreFileFormat.h"
#include "StoreTestHelpers.h"
#include "TempHome.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
    // Covers each value kind the reader must rebuild: both integer widths, a double, both bools,
    // non-ASCII text, binary, a nested array, void and a grandchild. The last child's type has
    // slashes and spaces in it.
    juce::ValueTree sampleTree()
    {
        juce::ValueTree tree ("Data");
        juce::ValueTree child ("Child");
        child.setProperty ("int", 42, nullptr);
        // Minus 2 to the 40th does not fit in 32 bits, so it must round-trip as a 64-bit value.
        child.setProperty ("int64", -((juce::int64) 1 << 40), nullptr);
        child.setProperty ("double", 0.125, nullptr);
        child.setProperty ("true", true, nullptr);
        child.setProperty ("false", false, nullptr);
        child.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x99\xab")), nullptr);
        child.setProperty ("binary", juce::MemoryBlock ("\x00\x01\x02", 3), nullptr);
        child.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
        child.setProperty ("void", juce::var(), nullptr);
        child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
        tree.appendChild (child, nullptr);
        tree.appendChild (juce::ValueTree ("/home/user/Samples/New Sample 1.wav"), nullptr);
        return tree;
    }

    juce::MemoryBlock compressed (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        StoreFileFormat::write (tree, out);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock raw (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    juce::ValueTree readBlock (const juce::MemoryBlock& block)
    {
        return StoreFileFormat::read (block.getData(), block.getSize());
    }

    // Appends the first byte of each int's storage, which is its low byte on little-endian
    // machines, so values here stay within 0 to 255.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
            block.append (&v, 1);

        return block;
    }
}

TEST (StoreFileFormat, RoundTripsEveryValueType)
{
    const auto tree = sampleTree();
    const auto file = compressed (tree);

    EXPECT_EQ ((juce::uint8) file[0], 0x78);
    EXPECT_EQ ((juce::uint8) file[1], 0x5E);
    EXPECT_TRUE (readBlock (file).isEquivalentTo (tree));
    // The same reader also accepts an uncompressed tree.
    EXPECT_TRUE (readBlock (raw (tree)).isEquivalentTo (tree)) << "the uncompressed form is read too";
}

TEST (StoreFileFormat, RejectsDamagedData)
{
    const auto good = compressed (sampleTree());
    const auto goodRaw = raw (sampleTree());

    auto flippedChecksum = good;
    // Flips one bit in the final byte, which the row below names the checksum.
    flippedChecksum[good.getSize() - 1] ^= 0x01;

    auto trailingGarbage = goodRaw;
    // A single extra byte after a complete raw tree must fail rather than be ignored.
    trailingGarbage.append ("x", 1);

    struct Row
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Row rows[] = {
        { "empty", {} },
        { "truncated stream", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "wrong checksum", flippedChecksum },
        { "truncated raw tree", juce::MemoryBlock (goodRaw.getData(), goodRaw.getSize() - 3) },
        { "bytes after the tree", trailingGarbage },
        // Hand-made binary trees; counts are JUCE compressed integers (a size byte, then the bytes).
        { "property count beyond the data", bytes ({ 'D', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "child count beyond the data", bytes ({ 'D', 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "negative count", bytes ({ 'D', 0, 0x81, 0x01, 0 }) },
        { "oversized integer width", bytes ({ 'D', 0, 0x05, 1, 2, 3, 4, 5, 0 }) },
        { "string without its end", bytes ({ 'D', 'a', 't', 'a' }) },
        { "value length beyond the data", bytes ({ 'D', 0, 1, 1, 'k', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 5, 0 }) },
        { "array count beyond the data", bytes ({ 'D', 0, 1, 1, 'k', 0, 1, 6, 7, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 0 }) },
        { "invalid UTF-8 name", bytes ({ 'D', 0, 1, 1, 0xC3, 0x28, 0, 0, 0 }) },
        { "overlong UTF-8 type", bytes ({ 'x', 0xC1, 0xB4, 0, 0, 0 }) },
        { "UTF-16 surrogate in a text", bytes ({ 'D', 0, 1, 1, 'k', 0, 1, 5, 5, 0xED, 0xA0, 0x80, 0, 0 }) },
        { "repeated property name", bytes ({ 'D', 0, 1, 2, 'k', 0, 0, 'k', 0, 0, 0 }) },
        { "integer of the wrong width", bytes ({ 'D', 0, 1, 1, 'k', 0, 1, 3, 1, 7, 0, 0 }) },
    };

    // Each flaw must give an invalid tree, never a partly read one.
    for (const auto& row : rows)
        EXPECT_FALSE (readBlock (row.data).isValid()) << row.what;

    // Built the same way as the hand-made rows but well formed, so those rows fail because of
    // their flaw and not because of the layout.
    const auto control = readBlock (bytes ({ 'D', 0, 1, 1, 'k', 0, 1, 4, 5, 'h', 'i', 0, 0 }));
    EXPECT_EQ (control["k"].toString(), "hi") << "the hand-made form above is the real one";
}

TEST (StoreFileFormat, RejectsNestingBeyondTheLimit)
{
    // deepest stays the root while tree walks down the chain.
    juce::ValueTree deepest ("Data");
    auto tree = deepest;

    // Appends maxNestingDepth + 1 nested children, so the leaf lies one level past the limit; with
    // a limit of 3 there would be 4 levels below the root.
    for (int depth = 0; depth < StoreFileFormat::maxNestingDepth + 1; ++depth)
    {
        juce::ValueTree child ("n");
        tree.appendChild (child, nullptr);
        tree = child;
    }

    // Writing such a tree works; only reading it is refused.
    EXPECT_FALSE (readBlock (compressed (deepest)).isValid());
}

//==============================================================================
// A damaged store file never hangs start-up or half-loads: the store starts from its defaults
// and the damaged file is kept beside it.
TEST (CorruptStoreFile, LoadsTheDefaultsAndKeepsTheBadFile)
{
    const auto good = compressed (sampleTree());
    auto flipped = good;

    // XORs 0x5A into every 7th byte from offset 4, stopping 4 bytes before the end, so the damage
    // lies inside the data and the first and last 4 bytes stay unchanged.
    for (size_t i = 4; i < flipped.getSize() - 4; i += 7)
        flipped[i] ^= 0x5A;

    // A fixed seed gives the same garbage bytes on every run.
    juce::Random random (4);
    juce::MemoryBlock garbage (4096);

    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);

    struct Row
    {
        const char* what;
        juce::MemoryBlock data;
    };
    const Row rows[] = {
        { "garbage", garbage },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() - 9) },
        { "flipped bytes", flipped },
        { "a huge count", bytes ({ 'D', 'a', 't', 'a', 0, 0x04, 0xFF, 0xFF, 0xFF, 0x7F }) },
        { "empty", {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A fresh home for each row, so no store file or .corrupt copy carries over to the next
        // row.
        TempHome home;
        TestStore::file().getParentDirectory().createDirectory();
        {
            juce::FileOutputStream out (TestStore::file());  // an empty file too, not just no file
            ASSERT_TRUE (row.data.isEmpty() || out.write (row.data.getData(), row.data.getSize()));
        }

        // A hang guard: loading must end at once, not after the data's claims were chased.
        auto loading = std::async (std::launch::async, [] { return std::make_unique<TestStore>(); });
        // A load still running after one second fails the row instead of hanging the test.
        ASSERT_EQ (loading.wait_for (std::chrono::seconds (1)), std::future_status::ready);
        auto store = loading.get();

        EXPECT_EQ (store->getProperty (0, "name").toString(), "default");
        // Both default sections, First and Second, are present.
        EXPECT_EQ (store->dataTree.getNumChildren(), 2);
        EXPECT_EQ (readStoreFile (TestStore::file()).getChild (0).getProperty ("name").toString(), "default")
            << "the store file holds the defaults again";

        // The damaged file is kept beside the store file, under the same name with .corrupt
        // appended.
        const auto kept = TestStore::file().getSiblingFile (TestStore::file().getFileName() + ".corrupt");
        juce::MemoryBlock keptBytes;
        kept.loadFileAsData (keptBytes);
        // Comparing base64 strings checks the bytes exactly, including the empty case.
        EXPECT_EQ (keptBytes.toBase64Encoding(), row.data.toBase64Encoding()) << "the damaged file is kept as it was";
        EXPECT_TRUE (kept.existsAsFile());

        // The store is destroyed while this row's temporary home still exists.
        store.reset();
    }
}

// The fuzzer's seed corpus must hold sound store files, or it starts from nothing useful.
TEST (StoreFileFormat, SeedCorpusHoldsSoundStoreFiles)
{
    // QV_STORE_SEED_CORPUS names a folder; only its top-level *.bin files are read, and there must
    // be at least four.
    const auto seeds = juce::File (QV_STORE_SEED_CORPUS).findChildFiles (juce::File::findFiles, false, "*.bin");
    ASSERT_GE (seeds.size(), 4);

    for (const auto& seed : seeds)
    {
        juce::MemoryBlock data;
        seed.loadFileAsData (data);
        const auto tree = readBlock (data);
        ASSERT_TRUE (tree.isValid()) << seed.getFileName();
        EXPECT_EQ (tree.getType().toString(), "Data");

        // Cross-checks against JUCE's own readers, picking the compressed reader when the first
        // byte is the header byte checked in the round-trip test.
        const auto juceReads = (juce::uint8) data[0] == 0x78 ? juce::ValueTree::readFromGZIPData (data.getData(), data.getSize())
                                                             : juce::ValueTree::readFromData (data.getData(), data.getSize());
        EXPECT_TRUE (tree.isEquivalentTo (juceReads)) << seed.getFileName();
    }
}
