/*
 * Tests the icon loader with icon files built byte by byte: put16 and put32 write little-endian
 * values, BitmapEntry encodes one bitmap entry from a pixel callback and a mask callback, and
 * makeIcon joins raw entries behind a directory of offsets. A parameterised suite decodes a single
 * entry at each bit depth and checks chosen pixels, with y counted from the top. Further tests
 * check which entry is picked, PNG entries and loading from files. A second suite feeds valid and
 * malformed files and checks only whether an image comes back and whether its sides stay within
 * maxIconSide.
 */
#include "ICOLoader.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Low byte first: 0x1234 is written as 0x34 then 0x12.
    void put16 (Bytes& b, juce::uint32 v)
    {
        b.push_back ((juce::uint8) v);
        b.push_back ((juce::uint8) (v >> 8));
    }
    void put32 (Bytes& b, juce::uint32 v)
    {
        put16 (b, v & 0xffff);
        put16 (b, v >> 16);
    }
    // Overwrites four existing bytes in place, low byte first, so at + 3 must lie inside the
    // buffer.
    void put32At (Bytes& b, size_t at, juce::uint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (juce::uint8) (v >> (8 * i));
    }

    // One bitmap entry as the icon format stores it: header, palette, colour rows (bottom row
    // first, padded to 4 bytes) and the AND mask.
    struct BitmapEntry
    {
        int width = 2, height = 2, bits = 32;
        std::vector<juce::Colour> palette;
        std::function<void (Bytes& row, int x, int y)> writePixel;   // y counts from the top
        std::function<bool (int x, int y)> masked = [] (int, int) { return false; };
        juce::uint32 coloursUsed = 0;
        juce::uint8 sizeByteW = 0, sizeByteH = 0;   // index sizes; 0 = taken from width/height

        Bytes encode() const
        {
            Bytes b;
            // A 40-byte header: size, width, the height doubled to count colour rows plus mask
            // rows, one plane, the bit count, four zero fields, colours used and one more zero.
            put32 (b, 40);
            put32 (b, (juce::uint32) width);
            put32 (b, (juce::uint32) (height * 2));
            put16 (b, 1);
            put16 (b, (juce::uint32) bits);
            for (int i = 0; i < 4; ++i)
                put32 (b, 0);
            put32 (b, coloursUsed);
            put32 (b, 0);

            if (bits <= 8)
            {
                // The palette holds as many entries as the header says (all of them when it says 0),
                // unless the header lies beyond what any palette can hold.
                auto entries = palette;
                // When the header says 0 the count is 1 << bits, so 8 bits gives 256; a stated
                // count above 256 leaves the palette exactly as given, which is how the
                // hugePalette case writes none.
                const auto stated = coloursUsed != 0 ? (size_t) coloursUsed : (size_t) 1 << bits;

                if (stated <= 256)
                    entries.resize (stated, juce::Colours::black);

                for (auto c : entries)
                {
                    // Each palette entry is blue, green, red and a zero byte.
                    b.push_back (c.getBlue());
                    b.push_back (c.getGreen());
                    b.push_back (c.getRed());
                    b.push_back (0);
                }
            }

            // Rows are padded to a multiple of 4 bytes: 9 pixels at 1 bit use 2 bytes inside a
            // 4-byte stride, and 5 pixels at 24 bits use 15 bytes inside 16.
            const auto stride = (size_t) ((width * bits + 31) / 32) * 4;

            for (int fileRow = 0; fileRow < height; ++fileRow)
            {
                Bytes row (stride, 0);

                // File row 0 is the bottom row, so the callback gets height - 1 - fileRow and its
                // y still counts from the top.
                for (int x = 0; x < width; ++x)
                    writePixel (row, x, height - 1 - fileRow);

                b.insert (b.end(), row.begin(), row.end());
            }

            // The mask uses 1 bit per pixel and is padded the same way, so up to 32 pixels take 4
            // bytes.
            const auto maskStride = (size_t) ((width + 31) / 32) * 4;

            for (int fileRow = 0; fileRow < height; ++fileRow)
            {
                Bytes row (maskStride, 0);

                // A set bit marks a masked pixel, most significant bit first: 0x80 is x = 0.
                for (int x = 0; x < width; ++x)
                    if (masked (x, height - 1 - fileRow))
                        row[(size_t) x / 8] |= (juce::uint8) (0x80 >> (x % 8));

                b.insert (b.end(), row.begin(), row.end());
            }

            return b;
        }
    };

    struct RawEntry
    {
        juce::uint8 w, h;
        Bytes data;
    };

    // The header is a reserved 0, type 1 and the entry count, followed by 16 directory bytes per
    // entry, so data starts at 6 + 16 * count: 22 for one entry and 38 for two. Each later offset
    // adds the size of the data before it.
    Bytes makeIcon (const std::vector<RawEntry>& entries)
    {
        Bytes b;
        put16 (b, 0);
        put16 (b, 1);
        put16 (b, (juce::uint32) entries.size());

        auto offset = (juce::uint32) (6 + 16 * entries.size());

        for (auto& e : entries)
        {
            // Directory fields: width and height bytes, two zero bytes, planes 1, a bit count of
            // 32 for every entry, then the data size and the offset.
            b.push_back (e.w);
            b.push_back (e.h);
            b.push_back (0);
            b.push_back (0);
            put16 (b, 1);
            put16 (b, 32);
            put32 (b, (juce::uint32) e.data.size());
            put32 (b, offset);
            offset += (juce::uint32) e.data.size();
        }

        for (auto& e : entries)
            b.insert (b.end(), e.data.begin(), e.data.end());

        return b;
    }

    RawEntry entryOf (const BitmapEntry& e)
    {
        // A size byte left at 0 is filled from the entry's width or height, truncated to 8 bits.
        return { e.sizeByteW != 0 ? e.sizeByteW : (juce::uint8) e.width,
                 e.sizeByteH != 0 ? e.sizeByteH : (juce::uint8) e.height,
                 e.encode() };
    }

    juce::Image decode (const Bytes& b)
    {
        return ICOLoader::loadICOFromMemory (b.data(), b.size());
    }

    juce::uint32 argb (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getARGB();
    }

    BitmapEntry solid32 (int w, int h, juce::Colour c)
    {
        BitmapEntry e;
        e.width = w;
        e.height = h;
        e.bits = 32;
        e.writePixel = [c] (Bytes& row, int x, int)
        {
            row[(size_t) x * 4] = c.getBlue();
            row[(size_t) x * 4 + 1] = c.getGreen();
            row[(size_t) x * 4 + 2] = c.getRed();
            row[(size_t) x * 4 + 3] = c.getAlpha();
        };
        return e;
    }
}

//==============================================================================
struct PixelCase
{
    const char* name;
    BitmapEntry entry;
    std::vector<std::tuple<int, int, juce::uint32>> expected;   // x, y (from the top), ARGB
};

class ICOLoaderPixels : public ::testing::TestWithParam<PixelCase>
{};

TEST_P (ICOLoaderPixels, DecodesEveryBitDepthTopRowFirst)
{
    const auto& c = GetParam();
    // Each case is one entry alone in its file.
    const auto image = decode (makeIcon ({ entryOf (c.entry) }));

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getWidth(), c.entry.width);
    EXPECT_EQ (image.getHeight(), c.entry.height);

    for (auto& [x, y, expected] : c.expected)
        EXPECT_EQ (argb (image, x, y), expected) << "pixel " << x << "," << y;
}

static std::vector<PixelCase> pixelCases()
{
    std::vector<PixelCase> cases;

    {
        // 1 bit: white where set, black where clear, whatever the palette says.
        BitmapEntry e;
        e.width = 9;
        e.height = 2;
        e.bits = 1;
        e.palette = { juce::Colours::red, juce::Colours::blue };
        e.writePixel = [] (Bytes& row, int x, int y)
        {
            if ((x + y) % 2 == 0)
                row[(size_t) x / 8] |= (juce::uint8) (0x80 >> (x % 8));
        };
        // Pixels where x + y is even are set: (0,0) and (8,0) come out white, (1,0) and (0,1)
        // black; x = 8 is bit 0x80 of the second byte.
        cases.push_back ({ "oneBit", e, { { 0, 0, 0xffffffff }, { 1, 0, 0xff000000 }, { 8, 0, 0xffffffff }, { 0, 1, 0xff000000 }, { 1, 1, 0xffffffff } } });
    }
    {
        // 4 bits, 16 wide: pixel 0 is the high nibble of the first byte, pixel 1 the low one.
        BitmapEntry e;
        e.width = 16;
        e.height = 1;
        e.bits = 4;
        e.palette = { juce::Colours::black, juce::Colour (0xff102030), juce::Colour (0xff405060) };
        e.writePixel = [] (Bytes& row, int x, int)
        {
            // Pixel 0 uses index 1 and pixel 1 uses index 2; all the others use index 0, which is
            // black.
            const juce::uint8 index = x == 0 ? 1 : (x == 1 ? 2 : 0);
            row[(size_t) x / 2] |= (juce::uint8) (x % 2 == 0 ? index << 4 : index);
        };
        cases.push_back ({ "fourBit", e, { { 0, 0, 0xff102030 }, { 1, 0, 0xff405060 }, { 15, 0, 0xff000000 } } });
    }
    {
        // 8 bits through the palette; an index past the stated palette shows opaque white.
        BitmapEntry e;
        e.width = 3;
        e.height = 2;
        e.bits = 8;
        e.coloursUsed = 2;
        e.palette = { juce::Colour (0xff0000ff), juce::Colour (0xff00ff00) };
        // The top row uses indices 0, 1 and 2, and index 2 lies past the two stated colours; the
        // bottom row uses 200.
        e.writePixel = [] (Bytes& row, int x, int y) { row[(size_t) x] = (juce::uint8) (y == 0 ? x : 200); };
        cases.push_back ({ "eightBit", e, { { 0, 0, 0xff0000ff }, { 1, 0, 0xff00ff00 }, { 2, 0, 0xffffffff }, { 0, 1, 0xffffffff } } });
    }
    {
        // 24 bits: opaque except where the AND mask is set.
        BitmapEntry e;
        e.width = 5;
        e.height = 3;
        e.bits = 24;
        e.writePixel = [] (Bytes& row, int x, int y)
        {
            row[(size_t) x * 3] = 0x30;
            // Green rises by 0x10 per row from the top, so (3,2) reads 0xffa02030; blue 0x30 and
            // red 0xa0 are the same in every pixel.
            row[(size_t) x * 3 + 1] = (juce::uint8) (0x10 * y);
            row[(size_t) x * 3 + 2] = 0xa0;
        };
        e.masked = [] (int x, int y) { return x == 4 && y == 2; };
        cases.push_back ({ "twentyFourBitWithMask", e, { { 0, 0, 0xffa00030 }, { 3, 2, 0xffa02030 }, { 4, 2, 0x00000000 } } });
    }
    {
        // 32 bits keep their alpha; masked pixels are transparent whatever their colour. At 16
        // wide the mask rows are 4 bytes, so the second row's mask starts at byte 4.
        auto e = solid32 (16, 2, juce::Colour (0xff336699));
        e.writePixel = [] (Bytes& row, int x, int)
        {
            row[(size_t) x * 4] = 0x99;
            row[(size_t) x * 4 + 1] = 0x66;
            row[(size_t) x * 4 + 2] = 0x33;
            // Pixel 1 has alpha 0, so it reads as fully transparent.
            row[(size_t) x * 4 + 3] = x == 1 ? 0x00 : 0xff;
        };
        e.masked = [] (int x, int y) { return y == 1 && x == 15; };
        cases.push_back ({ "thirtyTwoBitAlphaAndMask", e, { { 0, 0, 0xff336699 }, { 1, 0, 0x00000000 }, { 15, 0, 0xff336699 }, { 15, 1, 0x00000000 }, { 14, 1, 0xff336699 } } });
    }
    {
        // 16 bits is not decoded: the pixels stay cleared.
        BitmapEntry e;
        e.width = 2;
        e.height = 2;
        e.bits = 16;
        e.writePixel = [] (Bytes& row, int x, int) { row[(size_t) x * 2] = 0xff; row[(size_t) x * 2 + 1] = 0xff; };
        cases.push_back ({ "sixteenBitLeftClear", e, { { 0, 0, 0x00000000 }, { 1, 1, 0x00000000 } } });
    }

    return cases;
}

// Each case shows up in the test output under its name field.
INSTANTIATE_TEST_SUITE_P (BitDepths, ICOLoaderPixels, ::testing::ValuesIn (pixelCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (ICOLoader, ChoosesTheLargestEntryAndTheFirstOfEquals)
{
    const auto small = solid32 (16, 16, juce::Colours::red);
    const auto large = solid32 (32, 32, juce::Colours::green);
    const auto sameAsLarge = solid32 (32, 32, juce::Colours::blue);

    // The two 32-by-32 entries tie for largest; green comes first and beats blue, and the 16-by-16
    // red entry loses.
    const auto image = decode (makeIcon ({ entryOf (small), entryOf (large), entryOf (sameAsLarge) }));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 32);
    EXPECT_EQ (argb (image, 0, 0), juce::Colours::green.getARGB());
}

TEST (ICOLoader, SizeByteZeroCountsAsZeroNot256)
{
    auto big = solid32 (64, 64, juce::Colours::red);
    big.sizeByteW = 0;
    big.sizeByteH = 0;
    auto bigEntry = entryOf (big);
    // entryOf turns a size byte of 0 into the real width, so the directory bytes are set to 0
    // afterwards on the raw entry; the 48-by-48 entry must then win over the 64-by-64 one.
    bigEntry.w = 0;
    bigEntry.h = 0;
    const auto medium = solid32 (48, 48, juce::Colours::green);

    const auto image = decode (makeIcon ({ bigEntry, entryOf (medium) }));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 48);
}

TEST (ICOLoader, DecodesPngEntries)
{
    juce::Image source (juce::Image::ARGB, 20, 10, true);
    source.setPixelAt (3, 4, juce::Colour (0xff123456));
    source.setPixelAt (19, 9, juce::Colour (0xffabcdef));

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (source, png));
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());

    // The raw entry holds the whole PNG file; pixels not set in the source stay transparent black,
    // 0.
    const auto image = decode (makeIcon ({ { 20, 10, Bytes (bytes, bytes + png.getDataSize()) } }));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getWidth(), 20);
    EXPECT_EQ (argb (image, 3, 4), 0xff123456u);
    EXPECT_EQ (argb (image, 19, 9), 0xffabcdefu);
    EXPECT_EQ (argb (image, 0, 0), 0u);
}

TEST (ICOLoader, MissingFileReportsAndGivesNullImage)
{
    // A fresh uuid in the name keeps the path from existing.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("qv-no-such-icon-" + juce::Uuid().toString() + ".ico");

    ::testing::internal::CaptureStderr();
    // What the loader writes to stderr is captured and compared in full, newline included.
    const auto image = ICOLoader::loadICO (missing);
    const auto err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE (image.isValid());
    EXPECT_EQ (err, "Failed to open file: " + missing.getFullPathName().toStdString() + "\n");
}

TEST (ICOLoader, LoadsFromAFile)
{
    // The temporary file is deleted when it goes out of scope.
    juce::TemporaryFile temp (".ico");
    const auto bytes = makeIcon ({ entryOf (solid32 (4, 4, juce::Colours::orange)) });
    ASSERT_TRUE (temp.getFile().replaceWithData (bytes.data(), bytes.size()));

    const auto image = ICOLoader::loadICO (temp.getFile());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (argb (image, 3, 3), juce::Colours::orange.getARGB());
}

//==============================================================================
struct HostileCase
{
    const char* name;
    // make builds the bytes afresh for each run; expectImage says whether an image should come
    // back at all.
    std::function<Bytes()> make;
    bool expectImage;
};

class ICOLoaderHostile : public ::testing::TestWithParam<HostileCase>
{};

TEST_P (ICOLoaderHostile, NeverCrashesNorAllocatesWithoutBound)
{
    const auto bytes = GetParam().make();
    const auto image = decode (bytes);
    EXPECT_EQ (image.isValid(), GetParam().expectImage);

    if (image.isValid())
    {
        // Any image that does come back must keep both sides within maxIconSide.
        EXPECT_LE (image.getWidth(), ICOLoader::maxIconSide);
        EXPECT_LE (image.getHeight(), ICOLoader::maxIconSide);
    }
}

static std::vector<HostileCase> hostileCases()
{
    // One 8-by-8 entry of 32 bits: 22 bytes of header and directory, then 40 header bytes, 256
    // bytes of pixels and 32 of mask, 350 bytes in all. In it the data offset sits at 6 + 12,
    // width at 22 + 4, height at 22 + 8, the bit count at 22 + 14 and the entry count in bytes 4
    // and 5. Cutting to 6 + 16 + 6 leaves 6 of the 40 header bytes, and dropping 200 keeps the
    // header and part of the pixels.
    const auto valid = [] { return makeIcon ({ entryOf (solid32 (8, 8, juce::Colours::red)) }); };

    // clang-format off
    return {
        { "empty", [] { return Bytes(); }, false },
        { "noEntries", [] { return makeIcon ({}); }, false },
        { "headerOnly", [] { Bytes b; put16 (b, 0); put16 (b, 1); put16 (b, 3); return b; }, false },
        { "truncatedPixels", [valid] { auto b = valid(); b.resize (b.size() - 200); return b; }, true },
        { "truncatedBitmapHeader", [valid] { auto b = valid(); b.resize (6 + 16 + 6); return b; }, false },
        { "offsetPastTheEnd", [valid] { auto b = valid(); put32At (b, 6 + 12, 0xfffffff0u); return b; }, false },
        { "hugeWidth", [valid] { auto b = valid(); put32At (b, 22 + 4, 0x7fffffffu); return b; }, false },
        { "hugeHeight", [valid] { auto b = valid(); put32At (b, 22 + 8, 0x7ffffffeu); return b; }, false },
        { "negativeSize", [valid] { auto b = valid(); put32At (b, 22 + 4, 0x80000000u); return b; }, false },
        { "hugePalette", [] {
              BitmapEntry e;
              // A colour count of 0xffffffff is above 256, so encode writes no palette at all, and
              // every pixel uses index 255.
              e.width = 4; e.height = 4; e.bits = 8; e.coloursUsed = 0xffffffffu;
              e.writePixel = [] (Bytes& row, int x, int) { row[(size_t) x] = 255; };
              return makeIcon ({ entryOf (e) }); }, true },
        { "bitCountOverflow", [valid] { auto b = valid(); b[22 + 14] = 0xff; b[22 + 15] = 0xff; return b; }, true },
        { "manyEntriesClaimed", [valid] { auto b = valid(); b[4] = 0xff; b[5] = 0xff; return b; }, true },
        { "pngSignatureOnly", [] {
              // Only the 8-byte PNG signature, with nothing after it.
              return makeIcon ({ { 16, 16, Bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' } } }); }, false },
        { "pngClaimingHugeSize", [] {
              // The signature and the IHDR chunk header; the loop below adds a width and a height
              // of 0x00ffffff each, big-endian as PNG requires.
              Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
              for (auto v : { 0x00ffffffu, 0x00ffffffu })
                  for (int i = 3; i >= 0; --i)
                      png.push_back ((juce::uint8) (v >> (8 * i)));
              // Bit depth 8, colour type 6, three zero method bytes and a CRC of four zero bytes.
              png.insert (png.end(), { 8, 6, 0, 0, 0, 0, 0, 0, 0 });
              return makeIcon ({ { 16, 16, png } }); }, false },
        { "pngGarbageBody", [] {
              // An IHDR for 16 by 16, then four CRC bytes and three stray bytes, with no image
              // data.
              Bytes png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                          0, 0, 0, 16, 0, 0, 0, 16, 8, 6, 0, 0, 0, 0xde, 0xad, 0xbe, 0xef, 1, 2, 3 };
              return makeIcon ({ { 16, 16, png } }); }, false },
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P (Files, ICOLoaderHostile, ::testing::ValuesIn (hostileCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
