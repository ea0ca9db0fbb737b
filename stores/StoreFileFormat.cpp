/*
 * Turns a store file's bytes into a ValueTree without relying on them being sound, and writes a
 * tree back. read first inflates the bytes as a zlib stream capped at maxTreeBytes, then parses
 * the result. If either step fails, it parses the original bytes as the uncompressed binary form.
 * Parsing walks JUCE's binary ValueTree layout through one BoundedReader that readTree, readVar
 * and readVarBody share as they recurse with a depth counter. Any short read, bad count, invalid
 * UTF-8 or leftover byte makes the read return an invalid tree, never a partial one.
 */
#include "StoreFileFormat.h"

#include <zlib.h>

namespace
{
    /** Inflates a whole zlib stream; false unless it ends properly with a matching Adler-32. */
    bool inflateZlib (const void* data, size_t numBytes, juce::MemoryBlock& result)
    {
        // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default
        // allocator.
        z_stream stream {};

        if (inflateInit (&stream) != Z_OK)
            return false;

        stream.next_in = static_cast<Bytef*> (const_cast<void*> (data));
        stream.avail_in = (uInt) juce::jmin (numBytes, (size_t) std::numeric_limits<uInt>::max());

        // Not appending, so result receives only this stream's output.
        juce::MemoryOutputStream out (result, false);
        Bytef chunk[16384];
        int status = Z_OK;

        // inflate returns Z_OK while it makes progress and Z_STREAM_END once the stream and its
        // checksum are complete. It returns an error such as Z_BUF_ERROR when input runs out
        // first, so truncated data ends the loop without Z_STREAM_END.
        while (status == Z_OK)
        {
            stream.next_out = chunk;
            stream.avail_out = sizeof (chunk);
            status = inflate (&stream, Z_NO_FLUSH);

            // Z_STREAM_END falls through, so the last chunk is still written before the loop
            // condition ends the loop.
            if (status != Z_OK && status != Z_STREAM_END)
                break;

            const auto produced = sizeof (chunk) - stream.avail_out;

            // The cap is checked before each write, so output never passes maxTreeBytes.
            // Z_MEM_ERROR here only makes the function return false.
            if (out.getDataSize() + produced > StoreFileFormat::maxTreeBytes)
            {
                status = Z_MEM_ERROR;
                break;
            }

            out.write (chunk, produced);
        }

        inflateEnd (&stream);
        // Flushing trims result to the bytes written, and read relies on that through
        // inflated.getSize().
        out.flush();
        return status == Z_STREAM_END;
    }

    /**
        Strict UTF-8 (RFC 3629): no overlong forms, surrogates or code points past U+10FFFF.
        JUCE keeps a string's bytes as given but measures them by their decoded characters, so
        anything looser would be written back shorter than it is and corrupt the next save.
    */
    bool isStrictUtf8 (const juce::uint8* text, size_t length)
    {
        size_t i = 0;

        while (i < length)
        {
            const auto lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // Continuation bytes needed, and the allowed range of the first of them.
            size_t extra = 0;
            // E0 and F0 raise the second byte's lower bound to shut out overlong three- and
            // four-byte forms. ED lowers its upper bound to shut out surrogates, and F4 caps code
            // points at U+10FFFF. C0, C1, F5 to FF and stray continuation bytes fall to the final
            // else and fail. The length check then demands extra bytes after the lead, so E2 82 at
            // the very end fails.
            juce::uint8 low = 0x80, high = 0xBF;

            // clang-format off
            if (lead >= 0xC2 && lead <= 0xDF)       extra = 1;
            else if (lead == 0xE0)                  { extra = 2; low = 0xA0; }
            else if (lead == 0xED)                  { extra = 2; high = 0x9F; }
            else if (lead >= 0xE1 && lead <= 0xEF)  extra = 2;
            else if (lead == 0xF0)                  { extra = 3; low = 0x90; }
            else if (lead >= 0xF1 && lead <= 0xF3)  extra = 3;
            else if (lead == 0xF4)                  { extra = 3; high = 0x8F; }
            else                                    return false;
            // clang-format on

            if (length - i <= extra || text[i + 1] < low || text[i + 1] > high)
                return false;

            // The first continuation byte was range-checked above; the rest only need the 10xxxxxx
            // form.
            for (size_t k = 2; k <= extra; ++k)
                if ((text[i + k] & 0xC0) != 0x80)
                    return false;

            i += extra + 1;
        }

        return true;
    }

    // Type tags of JUCE's binary var form. Each value is stored as a compressed byte count that
    // includes this tag, then the tag, then the body.
    enum VarMarker
    {
        markerInt = 1,
        markerBoolTrue = 2,
        markerBoolFalse = 3,
        markerDouble = 4,
        markerString = 5,
        markerInt64 = 6,
        markerArray = 7,
        markerBinary = 8
    };

    /** A cursor over untrusted bytes: every read checks what is left and fails cleanly. */
    class BoundedReader
    {
    public:
        BoundedReader (const void* data, size_t numBytes)
            : next (static_cast<const juce::uint8*> (data)), end (next + numBytes) {}

        size_t remaining() const noexcept { return (size_t) (end - next); }
        bool atEnd() const noexcept { return next == end; }

        bool readByte (juce::uint8& value)
        {
            if (next == end)
                return false;

            value = *next++;
            return true;
        }

        bool readBytes (void* dest, size_t numBytes)
        {
            if (numBytes > remaining())
                return false;

            // A zero-length copy skips memcpy, so an empty read at the end never touches the data
            // pointer.
            if (numBytes > 0)
                memcpy (dest, next, numBytes);
            next += numBytes;
            return true;
        }

        bool skip (size_t numBytes)
        {
            if (numBytes > remaining())
                return false;

            next += numBytes;
            return true;
        }

        /** JUCE's compressed integer: a size byte (high bit = negative), then up to 4 little-endian bytes. */
        bool readCompressedInt (int& value)
        {
            juce::uint8 sizeByte;

            if (! readByte (sizeByte))
                return false;

            const int numBytes = sizeByte & 0x7f;

            // Four bytes are the most an int holds; a larger size field is rejected before
            // anything is read.
            if (numBytes > 4)
                return false;

            // Zeroed so a shorter field leaves the high bytes at zero. Example: size byte 0x82
            // then 10 01 reads magnitude 272 and gives -272.
            juce::uint8 bytes[4] = {};

            if (! readBytes (bytes, (size_t) numBytes))
                return false;

            const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);

            // Rejecting magnitudes above INT_MAX keeps the negation from overflowing, so INT_MIN
            // itself can never be read.
            if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
                return false;

            value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        /** A NUL-terminated UTF-8 string that must end inside the data and be valid UTF-8. */
        bool readString (juce::String& value)
        {
            if (atEnd())
                return false;

            // The search stops at the bytes left, so a string with no NUL before the end fails
            // instead of running past the data.
            const auto* terminator = static_cast<const juce::uint8*> (memchr (next, 0, remaining()));

            if (terminator == nullptr)
                return false;

            // The length leaves out the NUL, and the cursor then moves past it. An empty string is
            // accepted here and left for the caller to refuse.
            const auto length = (size_t) (terminator - next);

            if (! isStrictUtf8 (next, length))
                return false;

            value = juce::String::fromUTF8 (reinterpret_cast<const char*> (next), (int) length);
            next = terminator + 1;
            return true;
        }

    private:
        const juce::uint8* next;
        const juce::uint8* end;
    };

    // The fewest bytes a property (name, NUL, empty value), a child (type, NUL, two zero counts)
    // and an array element (an empty value) can take: a count larger than the bytes left allow
    // is a lie, and is rejected before anything is allocated.
    constexpr size_t minPropertyBytes = 3;
    constexpr size_t minChildBytes = 4;
    constexpr size_t minElementBytes = 1;

    // Dividing the bytes left instead of multiplying the count cannot overflow. Example: 10 bytes
    // left allow at most 2 children at 4 bytes each, so a count of 3 fails, as does any negative
    // count.
    bool countFits (int count, size_t minBytesEach, const BoundedReader& reader)
    {
        return count >= 0 && (size_t) count <= reader.remaining() / minBytesEach;
    }

    bool readVar (BoundedReader& reader, int depth, juce::var& result);

    // bodySize is the byte count after the marker. Fixed-size types must match it exactly, and
    // variable-size ones may not claim more than is left.
    bool readVarBody (BoundedReader& reader, int depth, juce::uint8 marker, size_t bodySize, juce::var& result)
    {
        switch (marker)
        {
            case markerInt:
            {
                juce::uint8 bytes[4];
                if (bodySize != sizeof (bytes) || ! reader.readBytes (bytes, sizeof (bytes)))
                    return false;

                result = (int) juce::ByteOrder::littleEndianInt (bytes);
                return true;
            }

            case markerInt64:
            {
                juce::uint8 bytes[8];
                if (bodySize != sizeof (bytes) || ! reader.readBytes (bytes, sizeof (bytes)))
                    return false;

                result = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes);
                return true;
            }

            case markerDouble:
            {
                juce::uint8 bytes[8];
                if (bodySize != sizeof (bytes) || ! reader.readBytes (bytes, sizeof (bytes)))
                    return false;

                const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);
                double value;
                memcpy (&value, &bits, sizeof (value));
                result = value;
                return true;
            }

            case markerBoolTrue:
            case markerBoolFalse:
                result = (marker == markerBoolTrue);
                return bodySize == 0;

            case markerString:
            {
                if (bodySize > reader.remaining())
                    return false;

                // One extra zeroed byte keeps the buffer NUL-terminated. strnlen stops at the
                // first NUL, so a terminator and anything after it are left out of the string.
                juce::HeapBlock<char> bytes (bodySize + 1, true);
                reader.readBytes (bytes.get(), bodySize);
                const auto length = (int) strnlen (bytes.get(), bodySize);

                if (! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (bytes.get()), (size_t) length))
                    return false;

                result = juce::String::fromUTF8 (bytes.get(), length);
                return true;
            }

            case markerBinary:
            {
                if (bodySize > reader.remaining())
                    return false;

                juce::MemoryBlock block (bodySize);
                if (! reader.readBytes (block.getData(), bodySize))
                    return false;

                result = std::move (block);
                return true;
            }

            case markerArray:
            {
                // Array depth counts from the property holding the array, not from the tree's
                // depth, since readTree starts each property value at 0.
                if (depth >= StoreFileFormat::maxNestingDepth || bodySize > reader.remaining())
                    return false;

                // The bytes left before the count let the final check confirm that the elements
                // used exactly bodySize bytes.
                const auto before = reader.remaining();
                int count = 0;

                if (! reader.readCompressedInt (count) || ! countFits (count, minElementBytes, reader))
                    return false;

                juce::Array<juce::var> elements;
                elements.ensureStorageAllocated (count);

                for (int i = 0; i < count; ++i)
                {
                    juce::var element;

                    if (! readVar (reader, depth + 1, element))
                        return false;

                    elements.add (std::move (element));
                }

                result = std::move (elements);
                // If the elements parse but their size disagrees with the declared size, the read
                // still fails.
                return before - reader.remaining() == bodySize;
            }

            default:
                // A type this program never writes (JUCE's "undefined", objects): read as void,
                // as JUCE does.
                result = juce::var();
                // skip fails when bodySize is more than what is left.
                return reader.skip (bodySize);
        }
    }

    bool readVar (BoundedReader& reader, int depth, juce::var& result)
    {
        int numBytes = 0;

        if (! reader.readCompressedInt (numBytes) || numBytes < 0)
            return false;

        // A size of zero is a void value with no marker byte.
        if (numBytes == 0)
        {
            result = juce::var();
            return true;
        }

        juce::uint8 marker;

        if (! reader.readByte (marker))
            return false;

        // The size counts the marker, so the body is one byte shorter. Example: size 5 with
        // markerInt leaves exactly the 4 bytes an int needs.
        return readVarBody (reader, depth, marker, (size_t) numBytes - 1, result);
    }

    bool readTree (BoundedReader& reader, int depth, juce::ValueTree& result)
    {
        // The root is depth 0, so at most maxNestingDepth levels of trees are accepted before
        // recursion stops.
        if (depth >= StoreFileFormat::maxNestingDepth)
            return false;

        juce::String type;

        // An empty type cannot form a juce::Identifier and is treated as damage.
        if (! reader.readString (type) || type.isEmpty())
            return false;

        juce::ValueTree tree { juce::Identifier (type) };
        int numProperties = 0;

        if (! reader.readCompressedInt (numProperties) || ! countFits (numProperties, minPropertyBytes, reader))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::String name;
            juce::var value;

            // The writer never repeats a name; a repeat is damage.
            if (! reader.readString (name) || name.isEmpty() || tree.hasProperty (name) || ! readVar (reader, 0, value))
                return false;

            tree.setProperty (juce::Identifier (name), value, nullptr);
        }

        int numChildren = 0;

        if (! reader.readCompressedInt (numChildren) || ! countFits (numChildren, minChildBytes, reader))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;

            if (! readTree (reader, depth + 1, child))
                return false;

            // Children are appended in file order, so section indexes read back as they were
            // written.
            tree.appendChild (child, nullptr);
        }

        result = tree;
        return true;
    }
}

juce::ValueTree StoreFileFormat::readBinaryTree (const void* data, size_t numBytes)
{
    BoundedReader reader (data, numBytes);
    juce::ValueTree tree;

    // Leftover bytes after the root tree make the whole input invalid, so the bytes must hold
    // exactly one tree.
    if (readTree (reader, 0, tree) && reader.atEnd())
        return tree;

    return {};
}

juce::ValueTree StoreFileFormat::read (const void* data, size_t numBytes)
{
    juce::MemoryBlock inflated;

    // A stream that inflates but holds no sound tree is not accepted either; the raw bytes are
    // tried next.
    if (inflateZlib (data, numBytes, inflated))
        if (auto tree = readBinaryTree (inflated.getData(), inflated.getSize()); tree.isValid())
            return tree;

    // Uncompressed input reaches this line after inflateZlib rejects it.
    return readBinaryTree (data, numBytes);
}

void StoreFileFormat::write (const juce::ValueTree& tree, juce::OutputStream& destination)
{
    // The compressor writes into destination without owning it, at the level the header documents.
    juce::GZIPCompressorOutputStream compressor (destination, 5);
    tree.writeToStream (compressor);
    compressor.flush(); // completes the zlib stream, checksum included
}
