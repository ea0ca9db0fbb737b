/*
 * startCapture launches a thread that runs run(), which writes blocks of bufferFrames stereo
 * frames of known values through the shared writer at the pace of the sample rate, until
 * stopCapture clears the flag and joins the thread.
 */
#include "TestSignalCapture.h"

#include <chrono>
#include <vector>

TestSignalCapture::TestSignalCapture (const juce::String& bufferName, double rate, int framesPerBuffer)
    : writer (bufferName), bufferFrames (framesPerBuffer)
{
    sampleRate = rate;
}

TestSignalCapture::~TestSignalCapture()
{
    if (onEvent)
        onEvent (isCapturing() ? "destroyed while capturing" : "destroyed");

    stopCapture();
}

float TestSignalCapture::valueFor (int64_t frame, int channel) noexcept
{
    // Exact in float for the first 2^24 frames, which is more than any test writes.
    return channel == 0 ? (float) (frame + 1) : -(float) (frame + 1);
}

bool TestSignalCapture::startCapture (int, bool)
{
    // Both arguments are ignored; starting fails when a thread already runs or the writer is not
    // ready.
    if (isCapturing() || ! writer.isReady())
        return false;

    keepRunning = true;
    writerThread = std::make_unique<std::thread> ([this] { run(); });
    return true;
}

void TestSignalCapture::stopCapture()
{
    if (! isCapturing())
        return;

    keepRunning = false;
    writerThread->join();
    writerThread.reset();

    if (onEvent)
        onEvent ("stopped");
}

void TestSignalCapture::prepareToPlay (double newRate, int newBlockSize)
{
    sampleRate = newRate;
    blockSize = newBlockSize;
}

void TestSignalCapture::run()
{
    std::vector<float> interleaved ((size_t) bufferFrames * 2);
    // 512 frames at 48000 Hz is a period of about 10.7 ms. sampleRate is read once, so a later
    // prepareToPlay does not change the pace of a running thread.
    const auto period = std::chrono::duration<double> (bufferFrames / sampleRate);
    auto next = std::chrono::steady_clock::now();

    while (keepRunning)
    {
        const auto first = framesWritten.load();

        for (int k = 0; k < bufferFrames; ++k)
            for (int c = 0; c < 2; ++c)
                interleaved[(size_t) (k * 2 + c)] = valueFor (first + k, c);

        writer.write (interleaved.data(), bufferFrames, 2);
        // The count is raised only after the block is written, so getFramesWritten() never counts
        // frames a reader cannot find yet.
        framesWritten = first + bufferFrames;

        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        // Sleeping until an absolute time, rather than for a fixed interval, keeps the time spent
        // writing from adding up as drift.
        std::this_thread::sleep_until (next);
    }
}
