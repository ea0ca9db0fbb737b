#include "LocalHttpServer.h"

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
    signalThreadShouldExit();
    listener.close();  // wakes the blocked accept
    stopThread (5000);
}

void LocalHttpServer::serve (const juce::String& path, const juce::MemoryBlock& body, const juce::String& contentType)
{
    const juce::ScopedLock sl (lock);
    resources[path] = { body, contentType, body.getSize() };
}

void LocalHttpServer::serveCutShort (const juce::String& path, const juce::MemoryBlock& body, size_t announcedLength)
{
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

juce::String LocalHttpServer::readRequestLine (juce::StreamingSocket& client)
{
    // Reads the whole request head (a GET has no body) and returns its first line.
    juce::MemoryOutputStream head;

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

    return head.toString().upToFirstOccurrenceOf ("\r\n", false, false);
}

void LocalHttpServer::handle (std::unique_ptr<juce::StreamingSocket> client)
{
    const auto requestLine = readRequestLine (*client);
    const auto target = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    const auto path = target.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);

    std::optional<Resource> resource;

    {
        const juce::ScopedLock sl (lock);
        requestedPaths.add (target);

        if (const auto found = resources.find (path); found != resources.end())
            resource = found->second;
    }

    ++numRequests;

    if (silent)
    {
        // Held open until the server goes, so the client sees a live but mute peer.
        const juce::ScopedLock sl (lock);
        heldConnections.push_back (std::move (client));
        return;
    }

    const auto status = resource.has_value() ? juce::String ("200 OK") : juce::String ("404 Not Found");
    const auto body = resource.has_value() ? resource->body : juce::MemoryBlock ("Not found", 9);
    const auto contentType = resource.has_value() ? resource->contentType : juce::String ("text/plain");
    const auto announcedLength = resource.has_value() ? resource->announcedLength : body.getSize();

    juce::MemoryOutputStream response;
    response << "HTTP/1.1 " << status << "\r\n"
             << "Content-Type: " << contentType << "\r\n"
             << "Content-Length: " << (juce::int64) announcedLength << "\r\n"
             << "Connection: close\r\n\r\n";
    response.write (body.getData(), body.getSize());

    client->write (response.getData(), (int) response.getDataSize());
    client->close();
}
