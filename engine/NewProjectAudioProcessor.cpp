#include "NewProjectAudioProcessor.h"

#include "PeakMeasure.h"
#include "SharedMemoryReader.h"

namespace
{
    constexpr double gateThreshold = 0.01;
    constexpr int eventPollMilliseconds = 20;
    constexpr int captureStartDelayMilliseconds = 10;
    constexpr int distractionLimitSeconds = 300;

    const juce::String notLaunchedMessage ("Quorvantels background recorder was not able to be opened. This may mean the file "
                                           "is missing. If this problem persists, try reinstalling Quorvantel.");
    const juce::String saveFailedMessage ("Quorvantel could not save the recording to ");
    const juce::String takeRunningMessage ("A take is still running: stop it, then save the recording again.");

    juce::String framesLostMessage (juce::int64 frames, double sampleRate)
    {
        const auto seconds = sampleRate > 0.0 ? (double) frames / sampleRate : 0.0;
        return "Quorvantel could not keep up with the recording: " + juce::String (seconds, 2)
             + " seconds of audio were lost from this take.";
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout NewProjectAudioProcessor::createParameterLayout()
{
    return { std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "audioThroughDaw", 2 }, "Audio Through DAW", false),
             std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "recordAfterSound", 2 }, "Record After Sound", false) };
}

NewProjectAudioProcessor::NewProjectAudioProcessor (const juce::File& daemonApp, int linkPort,
                                                    const juce::String& bufferName, const juce::StringArray& daemonArgs)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "ProcessorState", createParameterLayout()),
      previewSource (recordBuffer),
      captureBufferName (bufferName),
      daemonArguments (daemonArgs),
      audioThreadEvents (eventPollMilliseconds, [this] { return deliverAudioThreadEvents(); })
{
    ipm = std::make_unique<PluginIPM> (daemonApp, linkPort);
    ipm->listeners.add (this);

    // The only launch: the daemon is started once, and only when this side is listening for it.
    // It is started from the message loop, once whoever is building this processor (a window
    // that may take seconds) is done: the daemon counts our heartbeats from its first second,
    // and they go out only from the message thread.
    if (ipm->daemonApp.existsAsFile() && ipm->connectToSocket())
        triggerAsyncUpdate();

    startTimer (1000);
}

NewProjectAudioProcessor::~NewProjectAudioProcessor()
{
    cancelPendingUpdate();
    stopTimer();
    ipm->listeners.remove (this);
    ipm.reset();
}

//==============================================================================
void NewProjectAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = juce::jmax (1, getTotalNumOutputChannels());

    samplePlayer.prepareToplay (samplesPerBlock, sampleRate);

    auto* rate = new juce::DynamicObject();
    rate->setProperty ("sampleRate", sampleRate);
    ipm->sendMessage (MessageID::setSampleRate, juce::var (rate));

    // A recording outlives a device change unless it no longer fits the device: its frames
    // would play and save at the wrong rate or with the wrong channels.
    if (recordBuffer.getNumChannels() != numChannels || sampleRate != recordingSampleRate)
    {
        if (getRecordedLength() > 0)
            clearRecordingBuffer();

        recordBuffer.setNumChannels (numChannels);
        recordingSampleRate = sampleRate;
    }

    prepareRecordingRoom();
    prepared = true;

    if (targetPID != 0)
        startUpAudioCapture();
}

void NewProjectAudioProcessor::releaseResources()
{
    // Nothing is held for the device: the recording and the preview stay for the next one.
}

void NewProjectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numFrames = buffer.getNumSamples();

    for (auto ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numFrames);

    if (reader == nullptr)
        return;

    // Looked at before it is taken: a read-modify-write on every block costs more than the rest
    // of the reader's bookkeeping.
    if (resyncRequested.load (std::memory_order_relaxed) && resyncRequested.exchange (false))
        reader->setLastReadPositionNearCurrentAudio (2 * numFrames, 0);

    if (captureEnabled.load() && reader->readyToBeReadFrom())
        captureAndRecord (buffer, numFrames);
    else
        captureFlowing.store (false, std::memory_order_relaxed);

    playPreview (buffer, numFrames);

    juce::AudioSourceChannelInfo info (&buffer, 0, numFrames);
    samplePlayer.processBlock (buffer, info);

    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            hostIsPlaying = position->getIsPlaying();
}

void NewProjectAudioProcessor::copyLastCapturedBlock (juce::AudioBuffer<float>& destination) const
{
    // Straight from the ring, behind the daemon's write position: the audio thread keeps no copy.
    // A capture that is not flowing (not started, writer stalled or gone) shows as silence.
    const auto numFrames = destination.getNumSamples();

    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
    {
        if (reader != nullptr && captureFlowing.load())
            reader->copyLatestFrames (ch, destination.getWritePointer (ch), numFrames);
        else
            destination.clear (ch, 0, numFrames);
    }
}

void NewProjectAudioProcessor::captureAndRecord (juce::AudioBuffer<float>& output, int numFrames)
{
    // Each piece of the ring is read once: copied into the recording (or only measured, when
    // nothing is recorded) with its peak taken in the same pass, and added to the output when
    // monitoring.
    const auto monitor = monitorCaptured.load();
    const auto recording = isRecording.load();

    // With the gate armed this block is only measured: the take starts with the block after it.
    const auto appending = recording && ! waitingForSound.load() && recordBuffer.beginAppend (numFrames);
    const auto numChannels = appending ? recordBuffer.getNumChannels() : juce::jmin (output.getNumChannels(), recordBuffer.getNumChannels());

    float peak = 0.0f;
    auto flowing = false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        int offset = 0;

        for (const auto& piece : reader->getCaptureBufferReadPointers (ch, numFrames))
        {
            const auto length = juce::jmin (piece.length, numFrames - offset);

            if (length <= 0)
                break;

            if (appending)
                peak = juce::jmax (peak, recordBuffer.writePiece (ch, offset, piece.data, length));
            else if (piece.data != nullptr)
                peak = juce::jmax (peak, PeakMeasure::of (piece.data, length));

            if (piece.data != nullptr)
            {
                flowing = true;

                if (monitor && ch < output.getNumChannels())
                    output.addFrom (ch, offset, piece.data, length);
            }

            offset += length;
        }

        if (appending && offset < numFrames)
            recordBuffer.writePiece (ch, offset, nullptr, numFrames - offset);
    }

    // Plain flags for the message thread's polls: no ordering with anything else is needed.
    const auto sound = (double) peak > gateThreshold;
    soundDetected.store (sound, std::memory_order_relaxed);
    captureFlowing.store (flowing, std::memory_order_relaxed);

    if (recording && sound && waitingForSound.load())
        waitingForSound = false;

    // The first block of a recording is the one that starts at frame 0: a length looked at
    // before the append could belong to a recording cleared meanwhile.
    if (appending && recordBuffer.endAppend())
    {
        hasRecordedData = true;
        recordingStarted = true;
    }

    reader->updateLastReadPosition (numFrames, numFrames);
}

void NewProjectAudioProcessor::playPreview (juce::AudioBuffer<float>& output, int numFrames)
{
    if (! previewPlays())
        return;

    previewSource.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, numFrames));

    if (previewSource.getNextReadPosition() >= previewSource.getEndPosition())
        previewReachedEnd = true;
}

//==============================================================================
juce::int64 NewProjectAudioProcessor::roomAheadFrames() const noexcept
{
    return (juce::int64) (recordingSampleRate * roomAheadSeconds);
}

void NewProjectAudioProcessor::prepareRecordingRoom()
{
    recordBuffer.prepareRoom (roomAheadFrames());
}

void NewProjectAudioProcessor::collectLostFrames()
{
    if (const auto dropped = recordBuffer.takeDroppedFrames(); dropped > 0)
    {
        framesLostInTake += dropped;
        roomAheadSeconds = secondsOfRoomAfterALoss;
    }
}

bool NewProjectAudioProcessor::previewPlays() const noexcept
{
    const auto state = previewState.load();
    return (state == PlaybackState::idle || state == PlaybackState::playing) && previewStarted.load();
}

bool NewProjectAudioProcessor::isTakeOrPreviewRunning() const
{
    return isRecording.load() || previewPlays();
}

bool NewProjectAudioProcessor::deliverAudioThreadEvents()
{
    // Only a take or a running preview raise flags. Before the poll stops, a block still under
    // way with the old state is waited for (the host holds the callback lock around it), so
    // whatever it raised is taken below and nothing is raised after.
    const auto active = isTakeOrPreviewRunning();

    if (! active)
    {
        const juce::ScopedLock blockUnderWayHasEnded (getCallbackLock());
    }

    collectLostFrames();

    if (isRecording.load())
        prepareRecordingRoom();

    if (std::exchange (clearNoticePending, false))
        listeners.call ([] (ProcessorListener& l) { l.recordingDataAvailable (false); });

    // An append that raced a clear raises the flags for a recording that is empty again: the
    // length decides, and the next append into the new recording raises them anew.
    if (recordingStarted.exchange (false))
    {
        hasRecordedData = getRecordedLength() > 0;

        if (hasRecordedData.load())
            listeners.call ([] (ProcessorListener& l) { l.recordingDataAvailable (true); });
    }

    const auto state = previewState.load();

    if (previewReachedEnd.exchange (false) && (state == PlaybackState::idle || state == PlaybackState::playing))
        setPlaybackState (PlaybackState::stopped, juce::sendNotification);

    return active;
}

void NewProjectAudioProcessor::setTrimRange (float startFraction, float endFraction)
{
    loopRange = TrimPlayHead::fromFractions (startFraction, endFraction, getRecordedLength());
    previewSource.setEndPosition (loopRange.endSample);
    savedToFile = false;

    if (previewSource.getNextReadPosition() < loopRange.startSample)
        previewSource.setNextReadPosition (loopRange.startSample);
}

void NewProjectAudioProcessor::setRecording (bool shouldRecord)
{
    collectLostFrames();

    if (shouldRecord)
    {
        framesLostInTake = 0;
        roomAheadSeconds = secondsOfRoomAhead;
        prepareRecordingRoom();
    }

    isRecording = shouldRecord;
    audioThreadEvents.wake();
    waitingForSound = apvts.getRawParameterValue ("recordAfterSound")->load() >= 0.5f;
    recordingState = shouldRecord ? RecordingState::recording : RecordingState::notRecording;
    setTrimRange (0.0f, 1.0f);

    // A stopped take leaves the preview at the recording's start, as a freshly built preview
    // would be: a position from an earlier take or from before a clear points into other audio.
    if (shouldRecord)
        savedToFile = false;
    else
        previewSource.setNextReadPosition (loopRange.startSample);

    const auto state = recordingState;
    listeners.call ([state] (ProcessorListener& l) { l.recordingStateChanged (state); });

    // Audio lost because the message thread fell behind is told once the take is over.
    if (const auto lost = shouldRecord ? 0 : std::exchange (framesLostInTake, 0); lost > 0)
        alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (framesLostMessage (lost, recordingSampleRate)));
}

void NewProjectAudioProcessor::setPlaybackState (PlaybackState newState, juce::NotificationType)
{
    if (newState == PlaybackState::playing)
        previewStarted = true;
    else if (newState == PlaybackState::stopped)
        previewSource.setNextReadPosition (loopRange.startSample);

    previewState = newState;
    audioThreadEvents.wake();
    listeners.call ([newState] (ProcessorListener& l) { l.playBackStateChanged (newState); });
}

void NewProjectAudioProcessor::clearRecordingBuffer()
{
    // The flags go down before the frames: the first append into the emptied recording may
    // come at once and must find them down, or its notice would be lost.
    hasRecordedData = false;
    recordingStarted = false;
    clearNoticePending = true;
    audioThreadEvents.wake();

    // A take that goes on finds room in every block, the ones during the clear included.
    recordBuffer.clear (isRecording.load() ? roomAheadFrames() : 0);

    // What the take lost before the clear went with the audio the user threw away.
    recordBuffer.takeDroppedFrames();
    framesLostInTake = 0;

    // The range is taken over the emptied recording, so nothing describes frames that are gone.
    setTrimRange (0.0f, 1.0f);
}

//==============================================================================
bool NewProjectAudioProcessor::writeToWavFile (const juce::File& file)
{
    // A take that runs has not ended yet: nothing of it is written. The save dialog returns
    // asynchronously, so a take may have started while it was open.
    const auto range = loopRange;
    const auto result = isRecording.load() ? juce::Result::fail (takeRunningMessage)
                                           : RecordingWavWriter::write (recordBuffer, range.startSample, range.endSample, recordingSampleRate, file);

    if (result.failed())
    {
        alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (saveFailedMessage + file.getFullPathName() + ". "
                                                                     + result.getErrorMessage()));
        return false;
    }

    savedToFile = true;
    lastSavedPath = file.getFullPathName();
    sampleManager->catalougeSample (file, "test", (double) (range.endSample - range.startSample) / recordingSampleRate);
    return true;
}

//==============================================================================
void NewProjectAudioProcessor::handleAsyncUpdate()
{
    daemonLaunched = daemonProcess.launch (ipm->daemonApp, daemonArguments);
}

void NewProjectAudioProcessor::startUpAudioCapture()
{
    if (targetPID <= 0 || ! prepared.load())
        return;

    handleUpdateNowIfNeeded();

    if (! daemonLaunched)
    {
        alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (notLaunchedMessage));
        return;
    }

    auto* payload = new juce::DynamicObject();
    payload->setProperty ("PID", targetPID);
    payload->setProperty ("sampleRate", getSampleRate());

    if (ipm->sendMessage (MessageID::startCaptureRequest, juce::var (payload)))
        startCapturingPlayback();
}

void NewProjectAudioProcessor::startCapturingPlayback()
{
    captureStart.callAfter (captureStartDelayMilliseconds, [this] { captureEnabled = true; });
}

void NewProjectAudioProcessor::IPMConnectionMade()
{
    std::unique_ptr<CapturedAudioReader> fresh = std::make_unique<SharedMemoryReader> (captureBufferName);

    {
        const juce::ScopedLock sl (getCallbackLock());
        std::swap (reader, fresh);
    }

    // fresh now holds the previous reader, which the audio thread can no longer reach.
}

//==============================================================================
void NewProjectAudioProcessor::timerCallback()
{
    handleDistractionCounter();
}

void NewProjectAudioProcessor::handleDistractionCounter()
{
    if (! (bool) settingsManager->getProperty (SettingsManager::settingsSection, "distractWarning"))
        return;

    if (getActiveEditor() != nullptr && soundDetected.load() && captureFromBrowser)
        ++distractionSeconds;

    if (isRecording.load() || hostIsPlaying.load())
    {
        distractionSeconds = 0;
        return;
    }

    if (distractionSeconds < distractionLimitSeconds)
        return;

    alertDispatcher->sendAlert (AlertDialouge ("Distracted Warning !",
                                               "Hey you've had Quorvantel open for a little but you haven't recorded in a while ! "
                                               "Just making sure you didn't get distracted watching youtube videos >:( \n"
                                               "You can disable this popup in the settings if you think you have self discipline.",
                                               { OptionButton { "OK", OptionButton::closeAlert, {} } }));
    distractionSeconds = 0;
}

//==============================================================================
void NewProjectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void NewProjectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // The tag may differ in case; the state keeps its own type.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    apvts.replaceState (restored);
}

bool NewProjectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}
