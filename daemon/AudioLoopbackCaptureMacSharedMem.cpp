#include "AudioLoopbackCaptureMacSharedMem.h"

namespace
{
    void log (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }
}

AudioLoopbackCaptureMacSharedMem::AudioLoopbackCaptureMacSharedMem (const juce::String& bufferName,
                                                                    const juce::String& soundServer)
    : sharedMemory (bufferName),
      processTaps (soundServer)
{
    if (! sharedMemory.isReady())
        log ("The shared capture buffer \"" + bufferName + "\" could not be mapped: no capture can start");
}

AudioLoopbackCaptureMacSharedMem::~AudioLoopbackCaptureMacSharedMem() = default;

bool AudioLoopbackCaptureMacSharedMem::hasProcessObject (int processId)
{
    return PulseProcessTap::translatePIDToProcessObject (processId) != PulseProcessTap::unknownObject;
}

bool AudioLoopbackCaptureMacSharedMem::startCapture (int pid, bool mute)
{
    if (tapRecord != nullptr)
        return false;

    if (! sharedMemory.isReady())
        return false;

    // The record stays whatever happens below, so that the next stop destroys what was made.
    tapRecord = std::make_unique<CaptureTapRecord>();
    auto& record = *tapRecord;

    const auto processObject = PulseProcessTap::translatePIDToProcessObject (pid);

    if (processObject != PulseProcessTap::unknownObject)
        log (juce::String::formatted ("Successfully fetched AudioObjectID: %u for PID: %d", processObject, pid));
    else
        log (juce::String::formatted ("No AudioObject found for PID: %d", pid));

    record.tapDescription.process = processObject;
    record.tapDescription.mutedWhenTapped = mute;

    if (const auto status = processTaps.createProcessTap (record.tapDescription, record.tapID); status != PulseProcessTap::noError)
    {
        log (juce::String::formatted ("Failed to create audio tap. Error code: %d", status));
        log (processTaps.getLastError());
        return false;
    }

    record.tapUID = processTaps.getTapUID (record.tapID);
    log (juce::String::formatted ("Tap created successfully. Tap ID: %u", record.tapID));

    record.aggregateDescription.tapUID = record.tapUID;
    record.aggregateDescription.sampleRate = sampleRate;

    if (const auto status = processTaps.createAggregateDevice (record.aggregateDescription, record.aggregateDeviceID);
        status != PulseProcessTap::noError)
    {
        log (status == PulseProcessTap::alreadyExists ? "Aggregate device already exists." : "Error creating aggregate device.");
        log (processTaps.getLastError());
        return false;
    }

    log ("Aggregate Device created succesfully");

    if (processTaps.createIOProcID (record.aggregateDeviceID, sampleReadyCallback, &sharedMemory, record.ioProcID)
            != PulseProcessTap::noError)
        return false;

    // A device that does not start delivers nothing: that is a failed start, not a capture.
    if (processTaps.startDevice (record.aggregateDeviceID, record.ioProcID) != PulseProcessTap::noError)
    {
        log ("The capture device did not start: " + processTaps.getLastError());
        return false;
    }

    return true;
}

void AudioLoopbackCaptureMacSharedMem::uninitialize()
{
    if (tapRecord == nullptr)
        return;

    // Ids of what a failed start never made are refused harmlessly.
    processTaps.destroyProcessTap (tapRecord->tapID);
    processTaps.destroyAggregateDevice (tapRecord->aggregateDeviceID);
    tapRecord.reset();
}

void AudioLoopbackCaptureMacSharedMem::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

bool AudioLoopbackCaptureMacSharedMem::swapPID (int, bool mute)
{
    if (tapRecord == nullptr)
        return false;

    tapRecord->tapDescription.mutedWhenTapped = mute;
    return true;
}

void AudioLoopbackCaptureMacSharedMem::sampleReadyCallback (const float* interleaved, int numFrames,
                                                           int numChannels, void* clientData) noexcept
{
    if (clientData != nullptr)
        static_cast<SharedCaptureWriter*> (clientData)->write (interleaved, numFrames, numChannels);
}
