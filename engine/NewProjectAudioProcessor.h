#pragma once

#include "AudioFilePlaybackDevice.h"
#include "CapturedAudioReader.h"
#include "DelayedCall.h"
#include "PeriodicCallback.h"
#include "PluginIPM.h"
#include "ProcessLauncher.h"
#include "RecordingAudioSource.h"
#include "RecordingBuffer.h"
#include "RecordingWavWriter.h"
#include "SharedCaptureLayout.h"
#include "TrimPlayHead.h"

#include "AWSManager.h"
#include "AlertDispatcher.h"
#include "AssetManager.h"
#include "SampleManager.h"
#include "SettingsManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*  The audio engine of the application.

    It owns the link to the capture daemon and launches the daemon once, reads the daemon's
    shared capture buffer on the audio thread, records takes, plays the trimmed recording back as
    a preview, writes it as a WAV file, and plays catalogued samples through its sample player.

    Threads: everything but processBlock runs on the message thread. The audio thread never
    allocates, locks or posts messages; it raises atomic flags that a 20 ms poll on the message
    thread turns into listener calls (the poll runs only while a take or the preview runs), and
    the same poll keeps room prepared ahead of a running take (5 s, and 30 s for the rest of a
    take once the message thread fell so far behind that blocks found no room; how much audio
    that lost is told in an alert when the take stops). A new capture reader is handed over under
    the processor's callback lock (which the host holds around processBlock) and the old one is
    destroyed outside it.
*/
class NewProjectAudioProcessor : public juce::AudioProcessor,
                                 public IInterProcessManager::Listener,
                                 private juce::Timer,
                                 private juce::AsyncUpdater
{
public:
    /** The preview's states, the same as the sample player's: idle, playing, stopped, paused. */
    using PlaybackState = AudioFilePlaybackDevice::PlaybackState;

    enum class RecordingState : int
    {
        notRecording = 0,
        recording = 1
    };

    class ProcessorListener
    {
    public:
        virtual ~ProcessorListener() = default;

        virtual void playBackStateChanged (PlaybackState) {}
        virtual void recordingStateChanged (RecordingState) {}
        virtual void recordingDataAvailable (bool) {}
    };

    /** The link listens on linkPort and the daemon is launched (with daemonArguments) only when
        daemonApp exists, from the message loop once the constructing code has returned;
        captured audio is read from the shared buffer captureBufferName. */
    explicit NewProjectAudioProcessor (const juce::File& daemonApp = PluginIPM::getDefaultDaemonApp(),
                                       int linkPort = IInterProcessManager::linkPort,
                                       const juce::String& captureBufferName = SharedCaptureLayout::bufferName,
                                       const juce::StringArray& daemonArguments = {});
    ~NewProjectAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Quorvantel"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    /** The main window; defined with the window, so the engine does not depend on it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Recording, trim range and preview (message thread).

    /** Starts or stops a take; takes append to the recording until it is cleared. */
    void setRecording (bool shouldRecord);

    /** Drives the preview: playing plays on, paused holds, stopped rewinds to the trim start. */
    void setPlaybackState (PlaybackState newState, juce::NotificationType);

    /** Discards the recording. Safe while a take runs. */
    void clearRecordingBuffer();

    /** Sets the trim range as fractions of the recorded length. */
    void setTrimRange (float startFraction, float endFraction);

    /** Frames recorded so far. */
    juce::int64 getRecordedLength() const noexcept { return recordBuffer.getNumFrames(); }

    /** True while a take runs or the preview plays: what moves the recording's length or the
        preview's position between the processor's notices. */
    bool isTakeOrPreviewRunning() const;

    /** The preview's next frame, and seeking it. */
    juce::int64 getPreviewPosition() const { return previewSource.getNextReadPosition(); }
    void setPreviewPosition (juce::int64 frame) { previewSource.setNextReadPosition (frame); }

    /** Copies the most recently captured frames into the destination, for the level display:
        read from the shared ring behind the daemon's write position, so the audio thread makes
        no copy for it; silence while no captured audio flows. Message thread. */
    void copyLastCapturedBlock (juce::AudioBuffer<float>& destination) const;

    /** Writes the trimmed recording to the file and catalogues it. Writes nothing while a take
        runs, which is a failure too. On failure an "Error" alert says why, an existing file
        stays as it was and nothing is catalogued. */
    bool writeToWavFile (const juce::File& file);

    //==============================================================================
    // Capture control (message thread).

    /** Asks the daemon to capture targetPID. */
    void startUpAudioCapture();

    /** One tick of the distraction warning (the one-second timer calls it). */
    void handleDistractionCounter();

    //==============================================================================
    void IPMConnectionMade() override;

    //==============================================================================
    juce::String currentUrl;
    int videoTimeSeconds = 0;
    bool captureFromBrowser = true;

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<bool> savedToFile { false }, isRecording { false }, monitorCaptured { false }, hasRecordedData { false },
        resyncRequested { false }, prepared { false }, captureEnabled { false }, waitingForSound { false };

    RecordingBuffer recordBuffer;
    TrimPlayHead loopRange;
    juce::String lastSavedPath;
    RecordingAudioSource previewSource;
    std::atomic<PlaybackState> previewState { PlaybackState::idle };
    RecordingState recordingState = RecordingState::notRecording;
    AudioFilePlaybackDevice samplePlayer;
    std::unique_ptr<PluginIPM> ipm;
    std::unique_ptr<CapturedAudioReader> reader;
    bool daemonLaunched = false;
    int targetPID = 0;
    int distractionSeconds = 0;
    std::atomic<bool> hostIsPlaying { false }, soundDetected { false }, captureFlowing { false };

    juce::SharedResourcePointer<AWSManager> awsManager;
    juce::SharedResourcePointer<AssetManager> assetManager;
    juce::SharedResourcePointer<SettingsManager> settingsManager;
    juce::SharedResourcePointer<AlertDispatcher> alertDispatcher;
    juce::SharedResourcePointer<SampleManager> sampleManager;

    juce::ListenerList<ProcessorListener> listeners;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void startCapturingPlayback();
    void captureAndRecord (juce::AudioBuffer<float>& output, int numFrames);
    void playPreview (juce::AudioBuffer<float>& output, int numFrames);
    bool previewPlays() const noexcept;
    bool deliverAudioThreadEvents();
    juce::int64 roomAheadFrames() const noexcept;
    void prepareRecordingRoom();
    void collectLostFrames();

    const juce::String captureBufferName;
    const juce::StringArray daemonArguments;
    ProcessLauncher daemonProcess;
    double recordingSampleRate = 0.0;

    // Raised on the audio thread, taken on the message thread.
    std::atomic<bool> recordingStarted { false }, previewReachedEnd { false };
    std::atomic<bool> previewStarted { false };
    bool clearNoticePending = false;
    static constexpr double secondsOfRoomAhead = 5.0;
    static constexpr double secondsOfRoomAfterALoss = 30.0;
    double roomAheadSeconds = secondsOfRoomAhead;
    juce::int64 framesLostInTake = 0;

    PeriodicCallback audioThreadEvents;
    DelayedCall captureStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectAudioProcessor)
};
