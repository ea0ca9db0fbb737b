#include "WaveFormVisualizer.h"

namespace
{
    constexpr int tickMilliseconds = 33;
    constexpr float waveformThickness = 1.75f;
    constexpr float outsideTrimThickness = 2.25f;
    constexpr float lineThickness = 2.0f;
    constexpr float backgroundDarkening = 0.4f;

    const juce::String noSampleFolderMessage ("Quorvantel could not save the recording, because the sample folder does not exist. "
                                              "Choose a sample folder in the settings.");
}

WaveFormVisualizer::WaveFormVisualizer (NewProjectAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    processor.listeners.add (this);
    recording = &processor.recordBuffer;
    lookAndFeelChanged();
    startTimer (tickMilliseconds);
}

WaveFormVisualizer::~WaveFormVisualizer()
{
    processor.listeners.remove (this);
}

//==============================================================================
bool WaveFormVisualizer::holdsRecording() const noexcept
{
    return recording != nullptr && recording->getNumFrames() > 0;
}

void WaveFormVisualizer::timerCallback()
{
    followProcessor();

    // Only a take or a playing preview move anything between the processor's notices.
    if (! processor.isTakeOrPreviewRunning())
        stopTimer();
}

void WaveFormVisualizer::followProcessor()
{
    const auto recorded = processor.getRecordedLength();
    const auto fraction = (float) ((double) processor.getPreviewPosition() / (double) juce::jmax ((juce::int64) 1, recorded));
    const auto recordingNow = processor.isRecording.load();

    // A paint redraws the whole strip: only a moved play head or a changed recording needs one.
    // A take's end changes the picture by itself (the scale and the play head), also when no
    // block came in since the last tick.
    if (fraction == playFraction && recorded == paintedLength && recordingNow == paintedRecording)
        return;

    playFraction = fraction;
    paintedLength = recorded;
    paintedRecording = recordingNow;
    repaint();
}

void WaveFormVisualizer::playBackStateChanged (NewProjectAudioProcessor::PlaybackState)
{
    startTimer (tickMilliseconds);
}

void WaveFormVisualizer::recordingStateChanged (NewProjectAudioProcessor::RecordingState)
{
    startTimer (tickMilliseconds);
}

void WaveFormVisualizer::recordingDataAvailable (bool)
{
    startTimer (tickMilliseconds);
}

void WaveFormVisualizer::lookAndFeelChanged()
{
    palette = dynamic_cast<Palette*> (&getLookAndFeel());
}

//==============================================================================
void WaveFormVisualizer::mouseEnter (const juce::MouseEvent&)
{
    if (! holdsRecording())
        return;

    isHovered = isEnabled();
    repaint();
}

void WaveFormVisualizer::mouseExit (const juce::MouseEvent&)
{
    if (recording == nullptr)
        return;

    isHovered = false;
    repaint();
}

void WaveFormVisualizer::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! holdsRecording() || ! e.mouseWasDraggedSinceMouseDown())
        return;

    startDragOut (e.mouseDownTime);
}

void WaveFormVisualizer::startDragOut (juce::Time gestureStart)
{
    // Each take and trim range is written once, to a file that did not exist before; later
    // drags of the same range drag that file again. A write that failed is tried again by the
    // next drag, not by every move of this one: the user hears of a failure once per drag.
    if (! processor.savedToFile.load())
    {
        if (gestureStart == lastWriteGesture)
            return;

        lastWriteGesture = gestureStart;
        const auto file = settingsManager->getLatestDefaultFileFromSampleLocation();

        if (file == juce::File())
        {
            processor.alertDispatcher->sendAlert (AlertDispatcher::makeErrorAlert (noSampleFolderMessage));
            return;
        }

        if (! processor.writeToWavFile (file))
            return;
    }

    const auto path = processor.lastSavedPath;

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    // As a URI, escaped: a receiver reads text/uri-list, where a space or '#' in a bare path
    // would name another file.
    juce::DragAndDropContainer::performExternalDragDropOfFiles ({ juce::URL (juce::File (path)).toString (false) }, false, this);
}

//==============================================================================
float WaveFormVisualizer::frameAt (juce::int64 frame)
{
    recording->read (oneFrame, 0, frame, 1);
    const auto value = oneFrame.getSample (0, 0);
    return std::isnan (value) ? 0.0f : value;
}

void WaveFormVisualizer::buildPaths (juce::int64 numFrames, int width, int height)
{
    const auto mid = (float) height / 2.0f;
    const auto step = juce::jmax ((juce::int64) 1, numFrames / width);
    const auto trimStart = (juce::int64) (processor.loopRange.startFraction * (float) numFrames);
    const auto trimEnd = (juce::int64) (processor.loopRange.endFraction * (float) numFrames);

    waveformPath.clear();
    beforeTrimPath.clear();
    afterTrimPath.clear();
    waveformPath.startNewSubPath (0.0f, mid);

    for (juce::int64 frame = 0; frame < numFrames; frame += step)
    {
        const auto x = (float) frame * (float) width / (float) numFrames;
        const auto y = juce::jlimit (0.0f, (float) height, mid - frameAt (frame) * (float) height);

        if (frame < trimStart)
        {
            if (beforeTrimPath.isEmpty())
                beforeTrimPath.startNewSubPath (0.0f, mid);

            beforeTrimPath.lineTo (x, y);
        }
        else if (frame > trimEnd)
        {
            if (afterTrimPath.isEmpty())
                afterTrimPath.startNewSubPath (x, y);

            afterTrimPath.lineTo (x, y);
        }

        waveformPath.lineTo (x, y);
    }
}

void WaveFormVisualizer::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (palette == nullptr || width <= 0 || height <= 0)
        return;

    g.setColour (palette->backgroundColour.darker (backgroundDarkening));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, palette->cornerRadius);
    g.setColour (palette->accentColour);

    const auto recordedLength = processor.getRecordedLength();

    if (recording == nullptr || recordedLength < 1)
    {
        g.drawLine (0.0f, (float) (height / 2), (float) width, (float) (height / 2), lineThickness);
    }
    else
    {
        // A take in progress grows from the left across the room prepared for it.
        const auto recordingNow = processor.isRecording.load();
        buildPaths (recordingNow ? recording->getCapacity() : recordedLength, width, height);

        g.strokePath (waveformPath, juce::PathStrokeType (waveformThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour (palette->controlColour2);
        g.strokePath (beforeTrimPath, juce::PathStrokeType (outsideTrimThickness));
        g.strokePath (afterTrimPath, juce::PathStrokeType (outsideTrimThickness));

        if (! recordingNow)
        {
            const auto x = (float) (int) ((float) width * playFraction);
            g.setColour (juce::Colours::white);
            g.drawLine (x, 0.0f, x, (float) height, lineThickness);
        }
    }

    if (isHovered)
    {
        const auto w = (float) width;
        const auto start = w * processor.loopRange.startFraction;
        const auto end = w * processor.loopRange.endFraction;
        const auto scale = palette->uiScale;

        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (juce::jmin (start, end), scale, juce::jmax (0.0f, end - start),
                                juce::jmax (0.0f, (float) height - 2.0f * scale), palette->cornerRadius, scale);
    }
}
