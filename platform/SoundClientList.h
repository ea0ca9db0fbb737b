#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/*  The processes that use the sound server: every client of the server and every playing
    stream, by the process id they announce ("application.process.id"), in the server's order
    (clients first, then streams), each process once.

    It asks on the calling thread and never starts a server. A server that does not answer
    within the time-out counts as unreachable.
*/
class SoundClientList
{
public:
    /** An empty address means the default server. */
    explicit SoundClientList (juce::String serverAddress = {}, int timeoutMs = defaultTimeoutMs);

    /** The process ids, or nothing when the server could not be reached (see getLastError()). */
    std::optional<std::vector<int>> getProcessIds();

    juce::String getLastError() const { return lastError; }

    static constexpr int defaultTimeoutMs = 1000;

private:
    const juce::String serverAddress;
    const int timeoutMs;
    juce::String lastError;
};
