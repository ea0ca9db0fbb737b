#include "AudioFilePlaybackDevice.h"

#include <limits>

namespace
{
    constexpr int eventPollMilliseconds = 10;
    constexpr double secondsReadAhead = 1.0;
    constexpr int idleReadAheadMilliseconds = 10;

    // With nothing playing there is nothing to read ahead: the thread only looks in now and
    // then, and a play wakes it at once.
    constexpr int restingReadAheadMilliseconds = 500;

    // After a rewind the control call queues this many pieces itself, so the next block has
    // audio even before the read-ahead thread gets its turn.
    constexpr int piecesQueuedOnRewind = 4;
}

// One opened file with its chain (the reader, a source over it, and the resampler that brings
// it to the device rate) and the queue of resampled frames read ahead of the audio thread.
// The chain and the queue's writing end belong to whoever holds the device's readLock, the
// queue's reading end to whoever holds its fileLock; prepare and seek need both.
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
        // What is still queued was resampled for the old rate: it is read again at the new one.
        const auto queuedFileFrames = (juce::int64) ((double) fifo.getNumReady() * resampler.getResamplingRatio());
        const auto resumeFrom = juce::jmax ((juce::int64) 0, source.getNextReadPosition() - queuedFileFrames);
        const auto numChannels = juce::jmax (2, (int) reader->numChannels);
        const auto capacity = juce::jmax (2 * samplesPerBlock, juce::roundToInt (rate * secondsReadAhead));

        resampler.setResamplingRatio (reader->sampleRate / rate);
        resampler.prepareToPlay (samplesPerBlock, rate);
        queue.setSize (numChannels, capacity);
        piece.setSize (numChannels, samplesPerBlock);
        fifo.setTotalSize (capacity);
        seek (resumeFrom);
    }

    void seek (juce::int64 fileFrame)
    {
        source.setNextReadPosition (fileFrame);
        resampler.flushBuffers();
        fifo.reset();
        sourceEnded.store (false);
    }

    // Reading side: resamples one more piece into the queue. False when the queue is full or
    // the file has run out.
    bool readPiece()
    {
        const auto count = juce::jmin (fifo.getFreeSpace(), piece.getNumSamples());

        if (sourceEnded.load() || count <= 0)
            return false;

        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&piece, 0, count));

        int start1, size1, start2, size2;
        fifo.prepareToWrite (count, start1, size1, start2, size2);

        for (int ch = 0; ch < queue.getNumChannels(); ++ch)
        {
            queue.copyFrom (ch, start1, piece, ch, 0, size1);

            if (size2 > 0)
                queue.copyFrom (ch, start2, piece, ch, size1, size2);
        }

        fifo.finishedWrite (size1 + size2);

        // Raised after the last frames are queued, so the playing side sees them first.
        if (source.getNextReadPosition() >= source.getTotalLength())
            sourceEnded.store (true);

        return true;
    }

    void readAhead (int maxPieces)
    {
        for (int i = 0; i < maxPieces && readPiece(); ++i)
        {
        }
    }

    // Playing side: the queued frames replace the block, silence after them if the reading side
    // has fallen behind. Never waits.
    void play (const juce::AudioSourceChannelInfo& info) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (info.numSamples, start1, size1, start2, size2);

        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
        {
            auto played = 0;

            if (ch < queue.getNumChannels())
            {
                info.buffer->copyFrom (ch, info.startSample, queue, ch, start1, size1);

                if (size2 > 0)
                    info.buffer->copyFrom (ch, info.startSample + size1, queue, ch, start2, size2);

                played = size1 + size2;
            }

            if (played < info.numSamples)
                info.buffer->clear (ch, info.startSample + played, info.numSamples - played);
        }

        fifo.finishedRead (size1 + size2);
    }

    bool hasEnded() const noexcept { return sourceEnded.load() && fifo.getNumReady() == 0; }

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatReaderSource source;
    juce::ResamplingAudioSource resampler;
    juce::AudioBuffer<float> queue, piece;
    juce::AbstractFifo fifo { 1 };
    std::atomic<bool> sourceEnded { false };
};

AudioFilePlaybackDevice::AudioFilePlaybackDevice()
    : eventPoll (eventPollMilliseconds, [this] { return deliverPendingEvents(); })
{
    formatManager.registerBasicFormats();
    readAheadThread.addTimeSliceClient (this);
    readAheadThread.startThread();
}

AudioFilePlaybackDevice::~AudioFilePlaybackDevice()
{
    readAheadThread.removeTimeSliceClient (this);
    readAheadThread.stopThread (-1);
}

void AudioFilePlaybackDevice::prepareToplay (int samplesPerBlockExpected, double sampleRate)
{
    const juce::ScopedLock sl (controlLock);
    blockSize = samplesPerBlockExpected;
    deviceRate = sampleRate;

    const juce::ScopedLock rl (readLock);

    {
        const juce::SpinLock::ScopedLockType fl (fileLock);

        if (loaded != nullptr)
            loaded->prepare (blockSize, deviceRate);
    }

    if (loaded != nullptr)
        loaded->readAhead (piecesQueuedOnRewind);
}

void AudioFilePlaybackDevice::releaseResources()
{
    const juce::ScopedLock rl (readLock);

    if (loaded != nullptr)
        loaded->resampler.releaseResources();
}

void AudioFilePlaybackDevice::processBlock (juce::AudioBuffer<float>&, juce::AudioSourceChannelInfo& info)
{
    if (state.load() != PlaybackState::playing)
        return;

    const juce::SpinLock::ScopedTryLockType fl (fileLock);

    // The state is looked at again under the lock: a stop that rewound the file while this block
    // waited must not be followed by one more block played from the rewound position.
    if (! fl.isLocked() || loaded == nullptr || state.load() != PlaybackState::playing)
        return;

    if (! loaded->hasEnded())
        loaded->play (info);

    if (loaded->hasEnded())
        reachedEnd.store (true);
}

void AudioFilePlaybackDevice::setPlaybackState (PlaybackState newState, juce::NotificationType)
{
    {
        const juce::ScopedLock sl (controlLock);
        const juce::ScopedLock rl (readLock);
        auto rewound = false;

        {
            const juce::SpinLock::ScopedLockType fl (fileLock);

            // Stopped and idle rewind; playing a file that has run out starts it again.
            rewound = loaded != nullptr && (newState == PlaybackState::stopped || newState == PlaybackState::idle || (newState == PlaybackState::playing && loaded->hasEnded()));
            if (rewound)
                loaded->seek (0);

            reachedEnd.store (false);
            state.store (newState);
        }

        if (rewound)
            loaded->readAhead (piecesQueuedOnRewind);
    }

    // Playing raises the end-of-file flag, and the queue now drains.
    if (newState == PlaybackState::playing)
    {
        eventPoll.wake();
        readAheadThread.moveToFrontOfQueue (this);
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

    // The new file is queued up here, on the loading thread, before anyone else can see it.
    if (fresh != nullptr)
    {
        fresh->prepare (blockSize, deviceRate);
        fresh->readAhead (std::numeric_limits<int>::max());
    }

    {
        const juce::ScopedLock rl (readLock);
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
    eventPoll.wake();
    return true;
}

juce::String AudioFilePlaybackDevice::getCurrentFile() const
{
    const juce::ScopedLock sl (controlLock);
    return currentFile;
}

bool AudioFilePlaybackDevice::deliverPendingEvents()
{
    if (fileLoaded.exchange (false))
    {
        const juce::File file (getCurrentFile());
        listeners.call ([&file] (Listener& l) { l.fileSourceChanged (file); });
        setPlaybackState (PlaybackState::playing, juce::sendNotification);
    }

    if (reachedEnd.exchange (false) && state.load() == PlaybackState::playing)
        setPlaybackState (PlaybackState::stopped, juce::sendNotification);

    // Only a playing file raises the end flag, and a load wakes the poll itself.
    return state.load() == PlaybackState::playing;
}

int AudioFilePlaybackDevice::useTimeSlice()
{
    const juce::ScopedLock rl (readLock);

    if (loaded != nullptr && loaded->readPiece())
        return 0;

    return state.load() == PlaybackState::playing ? idleReadAheadMilliseconds : restingReadAheadMilliseconds;
}
