/*
 * Runs the daemon's capture of one process on a PulseProcessTap. startCapture builds a tap on the
 * process, an aggregate device over that tap and an I/O procedure that writes into the
 * SharedCaptureWriter, and it records each id in tapRecord so that uninitialize destroys exactly
 * those. A ticker calls watchServer once a second: it prepares an unprepared server, counts checks
 * that bring no new frames, and on a failure or a stall calls recover. recover notes the running
 * capture, tears it down and resets the server, and the next successful prepareServer resumes that
 * capture unless a newer one already runs.
 */
#include "AudioLoopbackCaptureMacSharedMem.h"

#include <utility>

namespace
{
    void log (const juce::String& line)
    {
        juce::Logger::writeToLog (line);
    }

    constexpr int watchPeriodMs = 1000;

    // A fresh sink may take about two seconds to deliver its first audio.
    constexpr int stalledChecksBeforeFailure = 3;
}

AudioLoopbackCaptureMacSharedMem::AudioLoopbackCaptureMacSharedMem (const juce::String& bufferName,
                                                                    const juce::String& soundServer)
    : sharedMemory (bufferName),
      processTaps (soundServer),
      watch (watchPeriodMs, [this] { watchServer(); })
{
    // Only logged: construction goes on, and every startCapture then refuses.
    if (! sharedMemory.isReady())
        log ("The shared capture buffer \"" + bufferName + "\" could not be mapped: no capture can start");

    // Ready before the first command: the private sinks run from now on, and whatever a killed
    // daemon left on the server is cleaned up now rather than at the first capture.
    prepareServer();
}

AudioLoopbackCaptureMacSharedMem::~AudioLoopbackCaptureMacSharedMem() = default;

bool AudioLoopbackCaptureMacSharedMem::hasProcessObject (int processId)
{
    return PulseProcessTap::translatePIDToProcessObject (processId) != PulseProcessTap::unknownObject;
}

bool AudioLoopbackCaptureMacSharedMem::startCapture (int pid, bool mute)
{
    // One capture at a time; a caller must stop the running one first, as restartCapture does.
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

    // Set once the tap exists; if a later step fails, the record stays and uninitialize clears
    // this again.
    currentPID = pid;
    record.aggregateDescription.tapUID = record.tapUID;
    // The device takes the rate last stored by prepareToPlay, and swapPID later compares against
    // this copy.
    record.aggregateDescription.sampleRate = sampleRate;

    if (const auto status = processTaps.createAggregateDevice (record.aggregateDescription, record.aggregateDeviceID);
        status != PulseProcessTap::noError)
    {
        log (status == PulseProcessTap::alreadyExists ? "Aggregate device already exists." : "Error creating aggregate device.");
        log (processTaps.getLastError());
        return false;
    }

    log ("Aggregate Device created succesfully");

    // The writer is passed as clientData, so each buffer goes straight from the server's thread
    // into the shared ring.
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

void AudioLoopbackCaptureMacSharedMem::stopCapture()
{
    interrupted.reset();
    uninitialize();
}

void AudioLoopbackCaptureMacSharedMem::uninitialize()
{
    if (tapRecord == nullptr)
        return;

    // Ids of what a failed start never made are refused harmlessly.
    processTaps.destroyAggregateDevice (tapRecord->aggregateDeviceID);
    processTaps.destroyProcessTap (tapRecord->tapID);
    tapRecord.reset();
    // Cleared with the record, so swapPID cannot match a process that no longer has a capture.
    currentPID = 0;
}

void AudioLoopbackCaptureMacSharedMem::prepareToPlay (double newSampleRate, int newBlockSize)
{
    // Only stored: a running device keeps its rate until it is rebuilt, and swapPID sees the
    // difference.
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
}

bool AudioLoopbackCaptureMacSharedMem::swapPID (int processId, bool mute)
{
    // The running recording is kept only when it already runs at the rate asked for now.
    if (tapRecord == nullptr || processId != currentPID || sampleRate != tapRecord->aggregateDescription.sampleRate)
        return false;

    // If the mute change fails, the recorded mode is left as it was.
    if (processTaps.setTapMuted (tapRecord->tapID, mute) != PulseProcessTap::noError)
        return false;

    tapRecord->tapDescription.mutedWhenTapped = mute;
    return true;
}

void AudioLoopbackCaptureMacSharedMem::watchServer()
{
    // While the server is unprepared, each tick only retries preparation, and frame counting
    // waits.
    if (! processTaps.isPrepared())
    {
        prepareServer();
        return;
    }

    const auto frames = processTaps.getFramesRecorded();
    // Counts consecutive checks with an unchanged frame count. After a prepare, the first reading
    // is compared with -1 and never counts, so a sink stuck at 0 frames gives 0, 1, 2, 3 over the
    // next ticks and triggers recover about four seconds in.
    stalledChecks = frames == framesAtLastCheck ? stalledChecks + 1 : 0;
    framesAtLastCheck = frames;

    if (processTaps.hasFailed())
        recover ("the sound server or the capture's sinks went away");
    else if (stalledChecks >= stalledChecksBeforeFailure)
        recover ("the sound server stopped delivering audio");
}

void AudioLoopbackCaptureMacSharedMem::recover (const juce::String& why)
{
    log ("The capture stopped: " + why + "; trying the sound server again every second");
    // Set here so the next failed prepareServer logs nothing more: each outage produces one line.
    unreachableReported = true;

    // The running capture is remembered for prepareServer to resume once the server answers.
    if (tapRecord != nullptr)
        interrupted = Interrupted { currentPID, tapRecord->tapDescription.mutedWhenTapped };

    uninitialize();
    // After the reset the server reads as unprepared, so the next tick goes to prepareServer.
    processTaps.reset();
}

void AudioLoopbackCaptureMacSharedMem::prepareServer()
{
    if (processTaps.prepare() != PulseProcessTap::noError)
    {
        // std::exchange gives the old flag, so only the first failure of an outage is logged.
        if (! std::exchange (unreachableReported, true))
            log ("The sound server is not ready: " + processTaps.getLastError() + "; trying again every second");

        return;
    }

    unreachableReported = false;
    // -1 can never equal a real frame count, so the first check after a prepare never counts as a
    // stall.
    framesAtLastCheck = -1;
    stalledChecks = 0;

    // A capture started meanwhile takes the place of the one that was cut off.
    const auto resumed = std::exchange (interrupted, std::nullopt);

    if (! resumed.has_value() || tapRecord != nullptr)
        return;

    if (! hasProcessObject (resumed->pid))
        log ("The capture of PID " + juce::String (resumed->pid) + " does not resume: the process has ended");
    else if (startCapture (resumed->pid, resumed->mute))
        log ("The capture of PID " + juce::String (resumed->pid) + " resumed");
    else
        uninitialize();
}

void AudioLoopbackCaptureMacSharedMem::sampleReadyCallback (const float* interleaved, int numFrames,
                                                            int numChannels, void* clientData) noexcept
{
    // Writes nothing when no writer was given.
    if (clientData != nullptr)
        static_cast<SharedCaptureWriter*> (clientData)->write (interleaved, numFrames, numChannels);
}
