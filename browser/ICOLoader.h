#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes Windows icon files (".ico"), the format most web sites serve as their favicon,
    which none of JUCE's image readers understands.

    Only the largest icon of a file is decoded: uncompressed bitmaps of 1, 4, 8, 24 or 32 bits
    per pixel, or PNG-compressed entries (through PngDecoder). A favicon comes from the network, so every field is
    treated as hostile: reads stay inside the data, bytes the data lacks read as zero, and no
    image larger than maxIconSide on either side is ever made.
*/
class ICOLoader
{
public:
    /** Decodes the file's largest icon as an ARGB image. Returns a null image when the file
        cannot be read (after writing "Failed to open file: " and its path to standard error)
        or holds no decodable icon.
    */
    static juce::Image loadICO (const juce::File& file);

    /** Decodes icon data that is already in memory, as loadICO does. */
    static juce::Image loadICOFromMemory (const void* data, size_t numBytes);

    /** The largest width or height accepted for an icon. */
    static constexpr int maxIconSide = 1024;
};
