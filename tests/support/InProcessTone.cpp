/*
 * Runs a player thread that opens a PulseAudio simple playback stream to the server's address and
 * writes an unbroken stereo sine in blocks until a write fails, then opens a new stream; playing
 * shows whether a stream is open, and clearing keepRunning ends both loops.
 */
#include "InProcessTone.h"

#include <pulse/simple.h>

#include <cmath>
#include <vector>

InProcessTone::InProcessTone (const SoundServer& server, const juce::String& sink)
    : address (server.getAddress()), sinkName (sink)
{
    player = std::thread ([this] { run(); });
}

InProcessTone::~InProcessTone()
{
    keepRunning = false;
    player.join();
}

bool InProcessTone::waitUntilPlaying (int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! playing && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    return playing;
}

void InProcessTone::run()
{
    const auto rate = SoundServer::sampleRate;
    const pa_sample_spec sampleFormat { PA_SAMPLE_FLOAT32LE, (uint32_t) rate, 2 };
    // One block holds a twentieth of a second of interleaved stereo: at 48000 Hz, 2400 frames or
    // 4800 floats.
    std::vector<float> block ((size_t) rate / 20 * 2);
    // Kept across new streams, so the sine goes on from the phase it had reached instead of
    // starting again at zero.
    juce::int64 frame = 0;

    while (keepRunning)
    {
        auto* stream = pa_simple_new (address.toRawUTF8(), "QuorvantelTest", PA_STREAM_PLAYBACK,
                                      sinkName.isEmpty() ? nullptr : sinkName.toRawUTF8(),
                                      "tone", &sampleFormat, nullptr, nullptr, nullptr);

        if (stream == nullptr)
        {
            juce::Thread::sleep (100);
            continue;
        }

        playing = true;

        while (keepRunning)
        {
            for (size_t i = 0; i < block.size(); i += 2, ++frame)
                block[i] = block[i + 1] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) frame / rate);

            // The write blocks until the server takes the block, which paces the loop at the
            // sink's rate; a failed write falls back to the outer loop to open a new stream.
            if (pa_simple_write (stream, block.data(), block.size() * sizeof (float), nullptr) < 0)
                break;
        }

        playing = false;
        pa_simple_free (stream);
    }
}
