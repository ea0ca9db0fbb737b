/*
 * An accept loop on its own thread hands each connection to handle, which reads the request head,
 * records the target, looks up the path among the resources given to serve, and then either keeps
 * the socket unanswered (silent mode) or writes one whole response and closes. The resource map,
 * the request log and the held sockets are shared with the test's thread under lock, while silent
 * and numRequests are atomics.
 */
#include "LocalHttpServer.h"

#include <cerrno>

// Throws when no listener can be made, so a test never holds a server without a port.
LocalHttpServer::LocalHttpServer() : juce::Thread ("LocalHttpServer")
{
    // Port 0: the system picks a free one, so servers of tests running side by side never meet.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("LocalHttpServer: cannot listen on 127.0.0.1");

    port = listener.getBoundPort();
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    // The exit flag is raised before the listener closes, so when the blocked accept returns null
    // the loop sees the flag and ends instead of waiting again.
    signalThreadShouldExit();
    listener.close();  // wakes the blocked accept
    stopThread (5000);
}

void LocalHttpServer::serve (const juce::String& path, const juce::MemoryBlock& body, const juce::String& contentType)
{
    const juce::ScopedLock sl (lock);
    // A later call for the same path replaces the earlier resource; an announced length equal to
    // the body size marks it as complete.
    resources[path] = { body, contentType, body.getSize() };
}

void LocalHttpServer::serveCutShort (const juce::String& path, const juce::MemoryBlock& body, size_t announcedLength)
{
    // A length that is not above the body's would make the resource look complete, and it would be
    // served as a plain 200.
    jassert (announcedLength > body.getSize());
    const juce::ScopedLock sl (lock);
    resources[path] = { body, "application/octet-stream", announcedLength };
}

void LocalHttpServer::serve (const juce::String& path, const juce::String& body, const juce::String& contentType)
{
    serve (path, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()), contentType);
}

void LocalHttpServer::setSilent (bool shouldBeSilent)
{
    silent = shouldBeSilent;
}

juce::String LocalHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::StringArray LocalHttpServer::getRequestedPaths() const
{
    const juce::ScopedLock sl (lock);
    return requestedPaths;
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        if (client == nullptr)
            continue;

        handle (std::move (client));
    }
}

juce::String LocalHttpServer::readRequestHead (juce::StreamingSocket& client)
{
    // A GET has no body: the head is all there is to read.
    juce::MemoryOutputStream head;

    // Reading stops at the blank line that ends the head, at 64 KiB, after 2 s without data, or
    // when the client closes; whatever has arrived is returned, even if it is only part of a head.
    while (! head.toString().contains ("\r\n\r\n") && head.getDataSize() < 65536)
    {
        if (client.waitUntilReady (true, 2000) != 1)
            break;

        char buffer[1024];
        const auto numRead = client.read (buffer, (int) sizeof (buffer), false);

        if (numRead <= 0)
            break;

        head.write (buffer, (size_t) numRead);
    }

    return head.toString();
}

bool LocalHttpServer::writeAll (juce::StreamingSocket& client, const juce::MemoryBlock& data)
{
    // JUCE's read leaves the socket non-blocking, so one send takes only what fits into the
    // socket's buffer (128 KiB): the rest goes out as the client makes room.
    const auto* bytes = static_cast<const char*> (data.getData());
    size_t sent = 0;

    while (sent < data.getSize())
    {
        // Each write offers at most 64 KiB; after a would-block or interrupted write it waits up
        // to 10 s for room, and any other error or a longer stall gives up.
        const auto numWritten = client.write (bytes + sent, (int) juce::jmin (data.getSize() - sent, (size_t) 65536));

        if (numWritten > 0)
            sent += (size_t) numWritten;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        else if (client.waitUntilReady (false, 10000) != 1)
            return false;
    }

    return true;
}

std::optional<juce::Range<size_t>> LocalHttpServer::requestedRange (const juce::String& head, size_t size)
{
    // One range, "bytes=first-" or "bytes=first-last", as a media player asks when it seeks.
    for (const auto& line : juce::StringArray::fromLines (head))
    {
        if (! line.startsWithIgnoreCase ("Range:"))
            continue;

        const auto bytes = line.fromFirstOccurrenceOf ("bytes=", false, true).trim();
        const auto first = (size_t) bytes.upToFirstOccurrenceOf ("-", false, false).getLargeIntValue();
        const auto lastText = bytes.fromFirstOccurrenceOf ("-", false, false);
        // With size 100: "bytes=10-19" gives 10 to 20, "bytes=90-" gives 90 to 100, and
        // "bytes=150-" gives 100 to 100, which is empty; a last byte past the end is cut back to
        // the size.
        const auto end = lastText.isEmpty() ? size : juce::jmin (size, (size_t) lastText.getLargeIntValue() + 1);
        return juce::Range<size_t> (juce::jmin (first, end), end);
    }

    return std::nullopt;
}

void LocalHttpServer::handle (std::unique_ptr<juce::StreamingSocket> client)
{
    const auto head = readRequestHead (*client);
    const auto requestLine = head.upToFirstOccurrenceOf ("\r\n", false, false);
    const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    // The target is the second word of the request line: for "GET /a?b=1 HTTP/1.1" it is "/a?b=1",
    // which is logged as it stands, while "/a" is looked up.
    const auto path = target.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    std::optional<Resource> resource;

    {
        const juce::ScopedLock sl (lock);
        requestedPaths.add (target);

        if (const auto found = resources.find (path); found != resources.end())
            resource = found->second;
    }

    // Counted before the silent check, so requests that never get an answer still count.
    ++numRequests;

    if (silent)
    {
        // Held open until the server goes, so the client sees a live but mute peer.
        const juce::ScopedLock sl (lock);
        heldConnections.push_back (std::move (client));
        return;
    }

    const auto status = resource.has_value() ? juce::String ("200 OK") : juce::String ("404 Not Found");
    auto body = resource.has_value() ? resource->body : juce::MemoryBlock ("Not found", 9);
    const auto contentType = resource.has_value() ? resource->contentType : juce::String ("text/plain");
    auto announcedLength = resource.has_value() ? resource->announcedLength : body.getSize();
    const auto isComplete = announcedLength == body.getSize();

    juce::MemoryOutputStream response;
    response << "HTTP/1.1 ";

    // Ranges apply only to found, complete resources; a cut-short resource or a 404 ignores any
    // Range header.
    if (const auto range = isComplete ? requestedRange (head, body.getSize()) : std::nullopt; range.has_value() && resource.has_value())
    {
        const auto total = body.getSize();
        body = juce::MemoryBlock (static_cast<const char*> (body.getData()) + range->getStart(), range->getLength());
        announcedLength = body.getSize();

        // An empty range, for example one that starts at or past the end, gets 416 with an empty
        // body and the total size.
        if (range->isEmpty())
            response << "416 Range Not Satisfiable\r\nContent-Range: bytes */" << (juce::int64) total << "\r\n";
        else
            response << "206 Partial Content\r\nContent-Range: bytes " << (juce::int64) range->getStart() << "-"
                     << (juce::int64) range->getEnd() - 1 << "/" << (juce::int64) total << "\r\n";
    }
    else
    {
        response << status << "\r\n";
    }

    // Content-Length is the announced length, which for a cut-short resource is more than the
    // bytes written, so the client sees the connection close early.
    response << "Content-Type: " << contentType << "\r\n"
             << (isComplete ? "Accept-Ranges: bytes\r\n" : "")
             << "Content-Length: " << (juce::int64) announcedLength << "\r\n"
             << "Connection: close\r\n\r\n";
    response.write (body.getData(), body.getSize());

    writeAll (*client, response.getMemoryBlock());
    client->close();
}
