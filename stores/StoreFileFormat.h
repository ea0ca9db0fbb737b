#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Reading and writing of a store file.

    A store file is one zlib stream (level 5) of the tree in JUCE's binary ValueTree form.
    Reading also accepts the binary form without compression.

    Store files come from disk and may be truncated or damaged, so reading never trusts the
    bytes: the zlib stream must end with a correct checksum, and every count, length and nesting
    level of the binary form is checked against the bytes that are left before anything is
    built. JUCE's own ValueTree::readFromStream is never given these bytes because it trusts them.
*/
class StoreFileFormat
{
public:
    /** The tree held in a store file's bytes, or an invalid tree when they hold none. */
    static juce::ValueTree read (const void* data, size_t numBytes);

    /** The tree held in uncompressed binary form; invalid unless the bytes are one whole, sound tree. */
    static juce::ValueTree readBinaryTree (const void* data, size_t numBytes);

    /** Writes the tree as one complete zlib stream; the caller checks its stream for errors. */
    static void write (const juce::ValueTree& tree, juce::OutputStream& destination);

    /** Largest decompressed size accepted; the stores are far smaller. */
    static constexpr size_t maxTreeBytes = 32 * 1024 * 1024;

    /** Deepest nesting of children or arrays accepted. */
    static constexpr int maxNestingDepth = 64;
};
