#pragma once

#include "SoundServer.h"

#include <atomic>
#include <thread>

struct pa_simple;

/*  This test process playing a stereo 440 Hz tone at amplitude 0.5 through a stream of its own,
    on the server's default sink or the given one, until the object goes. When the server goes
    away the player keeps trying, and plays again on a new stream once the server is back, as
    a media player that survives a sound server restart would.
*/
class InProcessTone
{
public:
    static constexpr double frequency = 440.0;
    static constexpr float amplitude = 0.5f;

    explicit InProcessTone (const SoundServer& server, const juce::String& sink = {});
    ~InProcessTone();

    /** True while a stream is open. */
    bool isPlaying() const noexcept { return playing.load(); }

    /** Waits until a stream is open; false after timeoutMs. */
    bool waitUntilPlaying (int timeoutMs = 5000) const;

private:
    void run();

    juce::String address, sinkName;
    std::atomic<bool> keepRunning { true }, playing { false };
    std::thread player;
};
