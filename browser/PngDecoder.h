#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes PNG data that comes from outside (favicons) with libpng's own error handling.

    JUCE's PNG reader, built here against the system libpng, crashes on the first error that
    libpng reports (its error callback returns instead of jumping out), so a corrupt download
    must never reach it.
*/
class PngDecoder
{
public:
    /** An ARGB image, or a null image when the data is not a whole, valid PNG or either side
        is larger than maxSide. */
    static juce::Image decode (const void* data, size_t numBytes, int maxSide);

    /** decode() of a file's contents; a null image when it cannot be read. */
    static juce::Image loadFile (const juce::File& file, int maxSide);

    /** The most an icon file (PNG or ICO) may hold; larger files are not read. */
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;
};
