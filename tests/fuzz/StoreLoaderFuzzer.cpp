#include "StoreFileFormat.h"

#include <cstdint>
#include <cstdlib>

// Store files come from disk and may be anything. Reading them must never crash, hang or
// allocate what the bytes merely claim; and whatever is accepted must survive a save and a
// reload unchanged.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto tree = StoreFileFormat::read (data, size);

    if (! tree.isValid())
        return 0;

    juce::MemoryOutputStream saved;
    StoreFileFormat::write (tree, saved);

    const auto reloaded = StoreFileFormat::read (saved.getData(), saved.getDataSize());

    if (! reloaded.isValid())
        abort();

    juce::MemoryOutputStream savedAgain;
    StoreFileFormat::write (reloaded, savedAgain);

    if (saved.getMemoryBlock() != savedAgain.getMemoryBlock())
        abort();

    return 0;
}
