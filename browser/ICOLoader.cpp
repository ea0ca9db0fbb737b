/*
 * Decodes Windows icon data from a file or from memory. The index's entry with the largest
 * width-by-height area is chosen, and its data goes to PngDecoder when it starts with the PNG
 * signature, or otherwise to decodeBitmap for uncompressed bitmaps with an AND mask. All reads go
 * through ByteSource, so offsets taken from the data are never used to index memory directly. A
 * null image stands for every failure.
 */
#include "ICOLoader.h"
#include "PngDecoder.h"

#include <array>
#include <iostream>

namespace
{
    // Reads little- and big-endian fields at 64-bit offsets; anything past the end reads as zero,
    // so a truncated or lying file can never move a read outside the data.
    struct ByteSource
    {
        const juce::uint8* data;
        juce::uint64 size;

        juce::uint8 byte (juce::uint64 offset) const noexcept
        {
            return offset < size ? data[offset] : juce::uint8 { 0 };
        }

        juce::uint32 uint16LE (juce::uint64 offset) const noexcept
        {
            // For example, bytes 0x34 then 0x12 read as 0x1234.
            return (juce::uint32) byte (offset) | ((juce::uint32) byte (offset + 1) << 8);
        }

        juce::uint32 uint32LE (juce::uint64 offset) const noexcept
        {
            return uint16LE (offset) | (uint16LE (offset + 2) << 16);
        }

        juce::uint32 uint32BE (juce::uint64 offset) const noexcept
        {
            return ((juce::uint32) byte (offset) << 24) | ((juce::uint32) byte (offset + 1) << 16)
                 | ((juce::uint32) byte (offset + 2) << 8) | (juce::uint32) byte (offset + 3);
        }

        bool hasPngSignatureAt (juce::uint64 offset) const noexcept
        {
            static constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

            // The signature must lie wholly inside the data, so a shorter tail fails the check.
            for (juce::uint64 i = 0; i < sizeof (signature); ++i)
                if (offset + i >= size || byte (offset + i) != signature[i])
                    return false;

            return true;
        }
    };

    // The icon header, each index entry and the bitmap info header take 6, 16 and 40 bytes.
    constexpr juce::uint64 iconHeaderSize = 6;
    constexpr juce::uint64 indexEntrySize = 16;
    constexpr juce::uint64 bitmapHeaderSize = 40;
    constexpr int maxPaletteSize = 256;

    juce::Image decodePng (const ByteSource& source, juce::uint64 offset)
    {
        // Callers only pass an offset where the signature check succeeded, so offset is below
        // size.
        return PngDecoder::decode (source.data + offset, (size_t) (source.size - offset), ICOLoader::maxIconSide);
    }

    juce::Image decodeBitmap (const ByteSource& source, juce::uint64 offset)
    {
        // These are the info header's width, height, bits-per-pixel and colours-used fields.
        const auto width = (juce::int32) source.uint32LE (offset + 4);
        const auto headerHeight = (juce::int32) source.uint32LE (offset + 8);
        const auto bitCount = source.uint16LE (offset + 14);
        const auto coloursUsed = source.uint32LE (offset + 32);

        // Negative heights are rejected here as well.
        if (headerHeight < 2 || width < 1)
            return {};

        // The stated height covers the colour rows and the mask rows together, so 64 means a
        // 32-pixel icon.
        const auto height = headerHeight / 2;

        if (width > ICOLoader::maxIconSide || height > ICOLoader::maxIconSide)
            return {};

        // Entries past the palette's stated size, or past the end of the data, show as opaque white.
        std::array<juce::Colour, maxPaletteSize> palette;
        palette.fill (juce::Colours::white);
        auto position = offset + bitmapHeaderSize;

        if (bitCount <= 8)
        {
            // For example, 4 bits with coloursUsed 0 gives 16 entries; with 0 bits it gives 1.
            const juce::uint64 paletteSize = coloursUsed != 0 ? coloursUsed : (juce::uint64 { 1 } << bitCount);
            const auto coloursToRead = (int) juce::jmin (paletteSize, (juce::uint64) maxPaletteSize);

            for (int i = 0; i < coloursToRead; ++i)
            {
                const auto entry = position + (juce::uint64) i * 4;

                // Only entries whose four bytes all exist are read, stored in blue, green, red
                // order.
                if (entry + 4 <= source.size)
                    palette[(size_t) i] = juce::Colour (source.byte (entry + 2), source.byte (entry + 1), source.byte (entry));
            }

            // Skips the whole stated palette, even past 256 entries, so the pixel data is found
            // where the file puts it.
            position += paletteSize * 4;
        }

        const auto w = (juce::uint64) width;
        const auto h = (juce::uint64) height;
        // Rows are padded to 4 bytes: a width of 32 at 4 bits gives 16 bytes per colour row and 4
        // per mask row.
        const auto colourStride = ((w * bitCount + 31) / 32) * 4;
        const auto maskStride = ((w + 31) / 32) * 4;
        const auto colourData = position;
        const auto maskData = colourData + colourStride * h;

        juce::Image image (juce::Image::ARGB, width, height, true);

        for (juce::uint64 y = 0; y < h; ++y)
        {
            // Rows are stored bottom-up, so image row 0 comes from the last stored row.
            const auto fileRow = h - 1 - y;
            const auto colourRow = colourData + fileRow * colourStride;
            const auto maskRow = maskData + fileRow * maskStride;

            for (juce::uint64 x = 0; x < w; ++x)
            {
                // The leftmost pixel of each byte is its highest bit.
                const auto bit = 7 - (int) (x % 8);
                const auto px = (int) x, py = (int) y;

                // A set mask bit makes the pixel transparent, whatever its colour data says.
                if (((source.byte (maskRow + x / 8) >> bit) & 1) != 0)
                {
                    image.setPixelAt (px, py, juce::Colours::transparentBlack);
                    continue;
                }

                switch (bitCount)
                {
                    case 1:
                        // One-bit pixels ignore the palette and become black or white.
                        image.setPixelAt (px, py, ((source.byte (colourRow + x / 8) >> bit) & 1) != 0 ? juce::Colours::white : juce::Colours::black);
                        break;

                    case 4:
                    {
                        const auto pair = source.byte (colourRow + x / 2);
                        // The high half of each byte is the left pixel.
                        image.setPixelAt (px, py, palette[(x % 2) == 0 ? (size_t) (pair >> 4) : (size_t) (pair & 0x0f)]);
                        break;
                    }

                    case 8:
                        image.setPixelAt (px, py, palette[source.byte (colourRow + x)]);
                        break;

                    case 24:
                    {
                        const auto p = colourRow + x * 3;
                        image.setPixelAt (px, py, juce::Colour (source.byte (p + 2), source.byte (p + 1), source.byte (p)));
                        break;
                    }

                    case 32:
                    {
                        const auto p = colourRow + x * 4;
                        image.setPixelAt (px, py, juce::Colour (source.byte (p + 2), source.byte (p + 1), source.byte (p), source.byte (p + 3)));
                        break;
                    }

                    // Other bit depths leave their pixels transparent, since the image was made
                    // cleared.
                    default:
                        break;
                }
            }
        }

        return image;
    }
}

juce::Image ICOLoader::loadICO (const juce::File& file)
{
    // Larger files are not icons; they are refused rather than read.
    if (file.getSize() > PngDecoder::maxFileSize)
        return {};

    juce::MemoryBlock contents;

    if (! file.existsAsFile() || ! file.loadFileAsData (contents))
    {
        std::cerr << "Failed to open file: " << file.getFullPathName() << std::endl;
        return {};
    }

    return loadICOFromMemory (contents.getData(), contents.getSize());
}

juce::Image ICOLoader::loadICOFromMemory (const void* data, size_t numBytes)
{
    // Data with no bytes reads a count of 0 below and gives a null image as well.
    if (data == nullptr)
        return {};

    const ByteSource source { static_cast<const juce::uint8*> (data), numBytes };
    const auto entryCount = source.uint16LE (4);

    if (entryCount == 0)
        return {};

    // The largest entry wins; a size byte of 0 counts as 0, and the first of equals is kept.
    juce::uint64 chosenEntry = iconHeaderSize;
    juce::uint32 largestArea = 0;

    // At most 65535 entries are scanned, and entries past the end read as area 0.
    for (juce::uint32 i = 0; i < entryCount; ++i)
    {
        const auto entry = iconHeaderSize + (juce::uint64) i * indexEntrySize;
        const auto area = (juce::uint32) source.byte (entry) * source.byte (entry + 1);

        // If every area is 0, the first entry is used.
        if (area > largestArea)
        {
            largestArea = area;
            chosenEntry = entry;
        }
    }

    // An offset outside the data fails the PNG check, and decodeBitmap then reads width 0 and
    // returns a null image.
    const juce::uint64 imageOffset = source.uint32LE (chosenEntry + 12);

    if (source.hasPngSignatureAt (imageOffset))
        return decodePng (source, imageOffset);

    return decodeBitmap (source, imageOffset);
}
