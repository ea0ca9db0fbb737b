#pragma once

#include "SharedCaptureLayout.h"
#include "SharedMemoryRegion.h"

/*  The daemon's end of the shared capture buffer: creates or opens the object, writes its header
    once, and then appends captured audio to the ring from one real-time thread.

    The writer keeps the layout and the position it wrote in its own memory and only publishes
    the position, so nothing another process does to the header can steer its stores. The
    daemon created the object, so it is the one that removes the name when it goes.
*/
class SharedCaptureWriter
{
public:
    explicit SharedCaptureWriter (const juce::String& bufferName = SharedCaptureLayout::bufferName);
    ~SharedCaptureWriter();

    /** True once the header is written and the ring can take audio. */
    bool isReady() const noexcept { return header != nullptr; }

    /** Appends interleaved frames at the write position, wrapping at the ring's end, then
        publishes the new position. Channels beyond the ring's are dropped. No allocation, no lock. */
    void write (const float* interleaved, int numFrames, int numChannels) noexcept;

    int getWritePosition() const noexcept { return writePos; }
    int getWriteLap() const noexcept { return writeLap; }

private:
    void writeHeader() noexcept;

    SharedMemoryRegion region;
    SharedCaptureHeader* header = nullptr;
    float* channelData = nullptr;
    int writePos = 0;
    int writeLap = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedCaptureWriter)
};
