/*
 * Builds a NewProjectAudioProcessor for a test, with its own capture buffer name and link port,
 * and records what the processor reports. The constructor registers the rig with the processor and
 * with the shared alert dispatcher. The destructor removes both registrations before it destroys
 * the processor and then the writer. A test calls prepare before running blocks, and
 * connectCapture before any captured write, because the write methods use the writer that
 * connectCapture creates. runBlock drives processBlock under the processor's callback lock, and
 * each listener callback appends text to the rig's string arrays.
 */
#include "ProcessorRig.h"
#include "MessagePump.h"
#include "RawLinkPeer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{
    // Joins the process id and a running count, so the second rig made in process 4242 is named
    // qvEngineTest4242x2.
    juce::String uniqueBufferName()
    {
        // Unique per process and per rig, so tests running side by side never share a buffer.
        static std::atomic<int> counter { 0 };
        return "qvEngineTest" + juce::String (getpid()) + "x" + juce::String (++counter);
    }
}

ProcessorRig::ProcessorRig() : ProcessorRig (Options {}) {}

ProcessorRig::ProcessorRig (Options options)
    : bufferName (options.bufferName.isNotEmpty() ? options.bufferName : uniqueBufferName()),
      port (options.port != 0 ? options.port : RawLinkPeer::findFreePort())
{
    // An empty daemonApp falls back to a path inside the rig's temporary home. home is declared
    // before processor, so it already exists here.
    const auto daemonApp = options.daemonApp != juce::File() ? options.daemonApp
                                                             : home.getFolder().getChildFile ("no-daemon-here");
    processor = std::make_unique<NewProjectAudioProcessor> (daemonApp, port, bufferName, options.daemonArguments);
    processor->listeners.add (this);
    alerts->addListener (this);
}

ProcessorRig::~ProcessorRig()
{
    alerts->removeListener (this);
    processor->listeners.remove (this);
    processor.reset();
    writer.reset();

    // Readers leave the name to the daemon; a rig without one (or whose daemon was killed) removes it.
    shm_unlink (SharedCaptureLayout::posixName (bufferName).toRawUTF8());
}

void ProcessorRig::prepare (double sampleRate, int newBlockSize)
{
    blockSize = newBlockSize;
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
}

void ProcessorRig::connectCapture()
{
    writer = std::make_unique<SharedCaptureWriter> (bufferName);
    processor->IPMConnectionMade();
    processor->captureEnabled = true;
}

void ProcessorRig::writeCapturedRamp (float firstValue, float step)
{
    // The buffer is interleaved stereo, so frame k fills slots 2k and 2k+1 with the same value;
    // firstValue 1 with step 0.5 gives 1, 1, 1.5, 1.5, and so on.
    std::vector<float> interleaved ((size_t) blockSize * 2);

    for (int k = 0; k < blockSize; ++k)
        interleaved[(size_t) k * 2] = interleaved[(size_t) k * 2 + 1] = firstValue + step * (float) k;

    writer->write (interleaved.data(), blockSize, 2);
}

void ProcessorRig::writeCapturedBlock (float value)
{
    writeCapturedRamp (value, 0.0f);
}

juce::AudioBuffer<float> ProcessorRig::runBlock()
{
    juce::AudioBuffer<float> output (2, blockSize);
    output.clear();
    juce::MidiBuffer midi;

    const juce::ScopedLock sl (processor->getCallbackLock());
    processor->processBlock (output, midi);
    return output;
}

void ProcessorRig::pump (int ms)
{
    pumpMessagesFor (ms);
}

void ProcessorRig::alertDispatched (const AlertDialouge& alert)
{
    alertTitles.add (alert.title);
    alertMessages.add (alert.message);

    for (const auto& option : alert.options)
        alertButtons.add (option.text);
}

void ProcessorRig::playBackStateChanged (NewProjectAudioProcessor::PlaybackState state)
{
    // Stores the enum as its integer, so tests compare strings such as "playback 1".
    events.add ("playback " + juce::String ((int) state));
}

void ProcessorRig::recordingStateChanged (NewProjectAudioProcessor::RecordingState state)
{
    events.add ("recording " + juce::String ((int) state));
}

void ProcessorRig::recordingDataAvailable (bool available)
{
    events.add (available ? "data true" : "data false");
}
