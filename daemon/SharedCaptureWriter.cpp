#include "SharedCaptureWriter.h"

#include <cstring>

namespace layout = SharedCaptureLayout;

SharedCaptureWriter::SharedCaptureWriter (const juce::String& bufferName)
    : region (layout::posixName (bufferName), layout::objectSize)
{
    writeHeader();
}

SharedCaptureWriter::~SharedCaptureWriter()
{
    region.removeName();
}

void SharedCaptureWriter::writeHeader() noexcept
{
    // An object of another size left under the same name must still hold the whole layout.
    if (region.getData() == nullptr || region.getSize() < (size_t) (layout::descOffset + layout::descBytes))
        return;

    auto* base = static_cast<char*> (region.getData());
    auto* newHeader = reinterpret_cast<SharedCaptureHeader*> (base);
    auto* desc = reinterpret_cast<SharedCaptureDesc*> (base + layout::descOffset);

    // Positions restart at 0 over an object left by an earlier daemon; its samples stay.
    std::memset (newHeader, 0, sizeof (SharedCaptureHeader));
    newHeader->descOffset = layout::descOffset;
    newHeader->descBytes = layout::descBytes;
    newHeader->descAddress = (int64_t) reinterpret_cast<intptr_t> (desc);

    desc->numSamples = layout::numSamples;
    desc->numChannels = layout::numChannels;
    desc->dataOffset = layout::dataOffset;

    channelData = reinterpret_cast<float*> (base + layout::descOffset + layout::dataOffset);
    header = newHeader;
}

void SharedCaptureWriter::write (const float* interleaved, int numFrames, int numChannels) noexcept
{
    if (header == nullptr || interleaved == nullptr || numFrames <= 0 || numChannels <= 0)
        return;

    const auto channelsToWrite = juce::jmin (numChannels, layout::numChannels);
    auto done = 0;

    // A buffer longer than the ring simply laps it; its last frames are what stays.
    while (done < numFrames)
    {
        const auto chunk = juce::jmin (numFrames - done, layout::numSamples - writePos);

        const auto* src = interleaved + (size_t) done * (size_t) numChannels;
        auto* left = channelData + (size_t) writePos;

        if (numChannels == 2)
        {
            // The usual stereo stream: one pass over the input fills both channels.
            auto* right = left + layout::numSamples;

            for (int k = 0; k < chunk; ++k)
            {
                left[k] = src[2 * k];
                right[k] = src[2 * k + 1];
            }
        }
        else
        {
            for (int c = 0; c < channelsToWrite; ++c)
            {
                auto* dest = left + (size_t) c * layout::numSamples;

                for (int k = 0; k < chunk; ++k)
                    dest[k] = src[(size_t) k * (size_t) numChannels + (size_t) c];
            }
        }

        done += chunk;
        writePos += chunk;

        if (writePos >= layout::numSamples)
        {
            writePos -= layout::numSamples;
            writeLap ^= 1;
        }
    }

    layout::publishPosition (*header, writePos, writeLap);
}
