#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <optional>

/*  A small HTTP/1.1 server on 127.0.0.1 for tests, on a free port, running on its own thread.

    It answers GET requests for the paths it was given with status 200 and the given body (and
    content type), and every other path with 404. The query and anchor of a request are ignored
    when the path is matched. A request for one byte range ("Range: bytes=first-[last]"), as a
    media player makes when it seeks or loops, gets that part with status 206. Each answer is
    sent whole, however slowly the client reads, and closes its connection.

    A resource may also be served cut short: its Content-Length promises more than is sent.

    In silent mode it accepts connections and reads the request but never answers, which is how
    a hung server looks to a client: clients must give up on their own time-out.

        LocalHttpServer server;
        server.serve ("/favicon.ico", iconBytes, "image/x-icon");
        auto url = server.getUrl ("/favicon.ico");   // http://127.0.0.1:<port>/favicon.ico
*/
class LocalHttpServer : private juce::Thread
{
public:
    /** Binds to a free port on 127.0.0.1 and starts answering. */
    LocalHttpServer();
    ~LocalHttpServer() override;

    void serve (const juce::String& path, const juce::MemoryBlock& body, const juce::String& contentType = "application/octet-stream");
    void serve (const juce::String& path, const juce::String& body, const juce::String& contentType = "application/json");

    /** Announces a longer body than it sends, then closes: a transfer cut off half-way. */
    void serveCutShort (const juce::String& path, const juce::MemoryBlock& body, size_t announcedLength);

    /** Stops answering (or answers again); connections are still accepted and held open. */
    void setSilent (bool shouldBeSilent);

    int getPort() const noexcept { return port; }
    juce::String getUrl (const juce::String& path) const;

    /** Number of requests read so far, answered or not. */
    int getNumRequests() const noexcept { return numRequests; }

    /** The path of every request read so far, in order (with its query). */
    juce::StringArray getRequestedPaths() const;

private:
    struct Resource
    {
        juce::MemoryBlock body;
        juce::String contentType;
        size_t announcedLength = 0;
    };

    void run() override;
    void handle (std::unique_ptr<juce::StreamingSocket> client);
    static juce::String readRequestHead (juce::StreamingSocket& client);
    static bool writeAll (juce::StreamingSocket& client, const juce::MemoryBlock& data);
    static std::optional<juce::Range<size_t>> requestedRange (const juce::String& head, size_t size);

    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<bool> silent { false };
    std::atomic<int> numRequests { 0 };

    juce::CriticalSection lock;
    std::map<juce::String, Resource> resources;
    juce::StringArray requestedPaths;
    std::vector<std::unique_ptr<juce::StreamingSocket>> heldConnections;

    JUCE_DECLARE_NON_COPYABLE (LocalHttpServer)
};
