/*
 * Turns PNG bytes into a JUCE ARGB image through libpng's simplified png_image API. The header is
 * read first, so a picture with a zero side or a side above maxSide is refused before any pixel
 * memory is taken. The pixels are then read as BGRA into a vector and copied into the image one by
 * one. loadFile reads a whole file, up to maxFileSize, and hands it to decode.
 */
#include "PngDecoder.h"

#include <png.h>

#include <vector>

juce::Image PngDecoder::decode (const void* data, size_t numBytes, int maxSide)
{
    if (data == nullptr || numBytes == 0)
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, numBytes) == 0)
        return {};

    if (png.width == 0 || png.height == 0 || png.width > (png_uint_32) maxSide || png.height > (png_uint_32) maxSide)
    {
        png_image_free (&png);
        return {};
    }

    png.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (png));

    // On failure libpng frees what it holds itself.
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};

    const auto width = (int) png.width, height = (int) png.height;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = pixels.data() + (size_t) y * (size_t) width * 4;

        for (int x = 0; x < width; ++x)
        {
            const auto* p = row + (size_t) x * 4;
            // libpng gives the bytes as blue, green, red, alpha, and juce::Colour takes red,
            // green, blue, alpha, so p[2] is red and p[0] is blue.
            out.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0], p[3]));
        }
    }

    return image;
}

juce::Image PngDecoder::loadFile (const juce::File& file, int maxSide)
{
    juce::MemoryBlock contents;

    if (file.getSize() > maxFileSize || ! file.loadFileAsData (contents))
        return {};

    return decode (contents.getData(), contents.getSize(), maxSide);
}
