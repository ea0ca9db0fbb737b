#include "AudioFilePlaybackDevice.h"

namespace
{
    constexpr int eventPollMilliseconds = 10;
}

// One opened file with its chain: the reader, a source over it, and the resampler that brings
// it to the device rate.
struct AudioFilePlaybackDevice::LoadedFile
{
    explicit LoadedFile (std::unique_ptr<juce::AudioFormatReader> fileReader)
        : reader (std::move (fileReader)),
          source (reader.get(), false),
          resampler (&source, false, juce::jmax (2, (int) reader->numChannels))
    {
    }

    void prepare (int samplesPerBlock, double rate)
    {
        resampler.setResamplingRatio (reader->sampleRate / rate);
        resampler.prepareToPlay (samplesPerBlock, rate);
    }

    bool hasEnded() const               { return source.getNextReadPosition() >= source.getTotalLength(); }

    void rewind()
    {
        source.setNextReadPosition (0);
        resampler.flushBuffers();
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatReaderSource source;
    juce::ResamplingAudioSource resampler;
};

AudioFilePlaybackDevice::AudioFilePlaybackDevice()
    : eventPoll (eventPollMilliseconds, [this] { deliverPendingEvents(); })
{
    formatManager.registerBasicFormats();
}

AudioFilePlaybackDevice::~AudioFilePlaybackDevice() = default;

void AudioFilePlaybackDevice::prepareToplay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (controlLock);
    blockSize = samplesPerBlockExpected;
    deviceRate = sampleRate;

    const juce::SpinLock::ScopedLockType fl (fileLock);

    if (loaded != nullptr)
        loaded->prepare (blockSize, deviceRate);
}

void AudioFilePlaybackDevice::releaseResources()
{
    const juce::SpinLock::ScopedLockType fl (fileLock);

    if (loaded != nullptr)
        loaded->resampler.releaseResources();
}

void AudioFilePlaybackDevice::processBlock (juce::AudioBuffer<float>&, juce::AudioSourceChannelInfo& info)
{
    if (state.load() != PlaybackState::playing)
        return;

    const juce::SpinLock::ScopedTryLockType fl (fileLock);

    if (! fl.isLocked() || loaded == nullptr)
        return;

    if (! loaded->hasEnded())
        loaded->resampler.getNextAudioBlock (info);

    if (loaded->hasEnded())
        reachedEnd.store (true);
}

void AudioFilePlaybackDevice::setPlaybackState (PlaybackState newState, juce::NotificationType)
{
    {
        const juce::ScopedLock sl (controlLock);

        {
            const juce::SpinLock::ScopedLockType fl (fileLock);

            // Stopped and idle rewind; playing a file that has run out starts it again.
            if (loaded != nullptr && (newState == PlaybackState::stopped || newState == PlaybackState::idle
                                       || (newState == PlaybackState::playing && loaded->hasEnded())))
                loaded->rewind();
        }

        reachedEnd.store (false);
        state.store (newState);
    }

    listeners.call ([newState] (Listener& l) { l.playbackStateChanged (newState); });
}

std::unique_ptr<AudioFilePlaybackDevice::LoadedFile> AudioFilePlaybackDevice::open (const juce::File& file)
{
    for (auto* format : formatManager)
    {
        if (! format->canHandleFile (file))
            continue;

        if (auto stream = file.createInputStream())
            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.release(), true) })
                return std::make_unique<LoadedFile> (std::move (reader));
    }

    return {};
}

bool AudioFilePlaybackDevice::loadFileIntoTransport (const juce::File& file)
{
    const juce::ScopedLock sl (controlLock);

    auto fresh = open (file);

    if (fresh != nullptr)
        fresh->prepare (blockSize, deviceRate);

    {
        const juce::SpinLock::ScopedLockType fl (fileLock);
        std::swap (loaded, fresh);
    }

    // fresh now holds the file that played before, out of the audio thread's reach. Without a
    // readable new file the player stays silent, keeping its state and its current file.
    fresh.reset();

    if (loaded == nullptr)
        return false;

    currentFile = file.getFullPathName();
    fileLoaded.store (true);
    return true;
}

juce::String AudioFilePlaybackDevice::getCurrentFile() const
{
    const juce::ScopedLock sl (controlLock);
    return currentFile;
}

void AudioFilePlaybackDevice::deliverPendingEvents()
{
    if (fileLoaded.exchange (false))
    {
        const juce::File file (getCurrentFile());
        listeners.call ([&file] (Listener& l) { l.fileSourceChanged (file); });
        setPlaybackState (PlaybackState::playing, juce::sendNotification);
    }

    if (reachedEnd.exchange (false) && state.load() == PlaybackState::playing)
        setPlaybackState (PlaybackState::stopped, juce::sendNotification);
}
