// The test web server as a media player uses it: a body far larger than the socket's buffers
// reaches a reader that is slow to start, and a seek's byte range comes back as that part.

#include <LocalHttpServer.h>

#include <gtest/gtest.h>

namespace
{
    // The reply split at the first blank line: the status line and headers go in head, everything
    // after them in body. Both are empty when the connection or the split fails.
    struct Answer
    {
        juce::String head;
        juce::MemoryBlock body;
    };

    // Sends one GET for /tone.wav with extraHeaders placed before the closing blank line. It then
    // reads until the socket is not ready within ten seconds or a read returns nothing.
    Answer fetch (const LocalHttpServer& server, const juce::String& extraHeaders)
    {
        juce::StreamingSocket socket;

        if (! socket.connect ("127.0.0.1", server.getPort(), 5000))
            return {};

        const auto request = "GET /tone.wav HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
        socket.write (request.toRawUTF8(), (int) request.getNumBytesAsUTF8());

        // The server fills every buffer on the way before the first byte is taken.
        juce::Thread::sleep (300);

        juce::MemoryOutputStream received;
        char buffer[16384];

        // waitUntilReady gives 1 only when something can be read; a timeout or an error ends the
        // loop with whatever has already arrived.
        while (socket.waitUntilReady (true, 10000) == 1)
        {
            const auto numRead = socket.read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                break;

            received.write (buffer, (size_t) numRead);
        }

        const auto all = received.getMemoryBlock();
        // Only the first 1024 bytes are decoded as text. That is enough to find the end of the
        // headers without turning the binary body into a string.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (all.getData()), juce::jmin ((int) all.getSize(), 1024));
        // indexOf gives -1 when there is no blank line. Cast to size_t and plus 4, that wraps
        // round to 3, which the check below catches.
        const auto headSize = (size_t) text.indexOf ("\r\n\r\n") + 4;

        if (headSize < 4)
            return {};

        return { text.substring (0, (int) headSize), juce::MemoryBlock (static_cast<const char*> (all.getData()) + headSize, all.getSize() - headSize) };
    }
}

TEST (LocalHttpServer, SendsALargeBodyWholeAndAnswersAByteRangeWithThatPart)
{
    // 4 * 1024 * 1024 = 4194304 bytes, so the last byte index in the Content-Range checks below is
    // 4194303.
    juce::MemoryBlock body (4 * 1024 * 1024);

    // The pattern repeats only every 251 bytes, so a chunk that is dropped, doubled or moved by
    // any other amount fails the comparison.
    for (size_t i = 0; i < body.getSize(); ++i)
        body[i] = (char) (i * 7 % 251);

    LocalHttpServer server;
    server.serve ("/tone.wav", body, "audio/wav");

    const auto whole = fetch (server, {});
    EXPECT_TRUE (whole.head.startsWith ("HTTP/1.1 200")) << whole.head;
    EXPECT_TRUE (whole.head.contains ("Accept-Ranges: bytes")) << whole.head;
    EXPECT_EQ (whole.body.getSize(), body.getSize());
    EXPECT_TRUE (whole.body == body);

    // An open-ended range that runs from byte 1000000 to the end, which is 3194304 bytes.
    const auto tail = fetch (server, "Range: bytes=1000000-\r\n");
    EXPECT_TRUE (tail.head.startsWith ("HTTP/1.1 206")) << tail.head;
    EXPECT_TRUE (tail.head.contains ("Content-Range: bytes 1000000-4194303/4194304")) << tail.head;
    EXPECT_TRUE (tail.body == juce::MemoryBlock (static_cast<const char*> (body.getData()) + 1000000, body.getSize() - 1000000));

    // Both ends of a range are inclusive, so 10-19 is ten bytes, starting at index 10.
    const auto part = fetch (server, "Range: bytes=10-19\r\n");
    EXPECT_TRUE (part.head.contains ("Content-Range: bytes 10-19/4194304")) << part.head;
    EXPECT_TRUE (part.body == juce::MemoryBlock (static_cast<const char*> (body.getData()) + 10, 10));
}
