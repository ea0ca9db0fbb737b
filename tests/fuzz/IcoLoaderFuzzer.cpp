#include "ICOLoader.h"

#include <cstdint>
#include <cstdlib>

// Favicons come from the network and may be anything. Decoding must never crash, read outside
// the data or allocate what the bytes merely claim; whatever it returns is a bounded ARGB image.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto image = ICOLoader::loadICOFromMemory (data, size);

    if (image.isValid()
        && (image.getFormat() != juce::Image::ARGB
            || image.getWidth() > ICOLoader::maxIconSide
            || image.getHeight() > ICOLoader::maxIconSide))
        abort();

    return 0;
}
