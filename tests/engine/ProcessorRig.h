#pragma once

#include "NewProjectAudioProcessor.h"
#include "SharedCaptureWriter.h"
#include "TempHome.h"

#include <vector>

/*  A processor set up for a test: its own HOME (so the stores it opens are the test's), its own
    capture buffer name and link port, a record of the alerts it posts and of its listener calls,
    and blocks driven the way the host drives them (under the processor's callback lock).
*/
class ProcessorRig : private AlertDispatcher::Listener,
                     private NewProjectAudioProcessor::ProcessorListener
{
public:
    struct Options
    {
        juce::File daemonApp;                 // none: the daemon is missing
        int port = 0;                         // 0: a free port
        juce::StringArray daemonArguments;
        juce::String bufferName;              // empty: a unique one
    };

    ProcessorRig();
    explicit ProcessorRig (Options options);
    ~ProcessorRig() override;

    /** Prepares the processor as a device would. */
    void prepare (double sampleRate = 48000.0, int blockSize = 512);

    /** A capture buffer with its header written, as the daemon makes it, and a reader on it
        (as when the daemon connects), with capture reading on. */
    void connectCapture();

    /** Writes one block of a constant value into the capture buffer. */
    void writeCapturedBlock (float value);

    /** Writes one block of ramp values k * step (k = 0.. blockSize - 1) into the capture buffer. */
    void writeCapturedRamp (float firstValue, float step);

    /** One audio block as the host runs it; returns the output. */
    juce::AudioBuffer<float> runBlock();

    /** Writes one constant block and runs it. */
    juce::AudioBuffer<float> captureBlock (float value)
    {
        writeCapturedBlock (value);
        return runBlock();
    }

    /** Lets the message thread pick up what the audio thread raised. */
    void pump (int ms = 60);

    TempHome home;
    const juce::String bufferName;
    const int port;
    std::unique_ptr<NewProjectAudioProcessor> processor;
    std::unique_ptr<SharedCaptureWriter> writer;
    juce::SharedResourcePointer<AlertDispatcher> alerts;

    juce::StringArray alertTitles, alertMessages, alertButtons;
    juce::StringArray events;

    int blockSize = 512;

private:
    void alertDispatched (const AlertDialouge&) override;
    void playBackStateChanged (NewProjectAudioProcessor::PlaybackState) override;
    void recordingStateChanged (NewProjectAudioProcessor::RecordingState) override;
    void recordingDataAvailable (bool) override;

    JUCE_DECLARE_NON_COPYABLE (ProcessorRig)
};
