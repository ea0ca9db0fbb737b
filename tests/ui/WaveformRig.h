#pragma once

#include "NewProjectAudioProcessor.h"
#include "RawLinkPeer.h"
#include "TempHome.h"
#include "WaveFormVisualizer.h"

#include <functional>

/*  A waveform view on a prepared processor (its own HOME, no daemon), drawn with a palette of
    plain colours that probes tell apart: accent red, grey-outs blue, ground 0x505050 after the
    view's darkening. Takes are appended on this thread, as the audio thread appends them. */
struct WaveformRig : private AlertDispatcher::Listener
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    WaveformRig()
    {
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.alertDispatcher->addListener (this);

        palette.backgroundColour = juce::Colour (0xff707070);
        palette.accentColour = juce::Colour (0xffff0000);
        palette.controlColour2 = juce::Colour (0xff0000ff);
        view.setLookAndFeel (&palette);
        view.setBounds (0, 0, 800, 100);
    }

    ~WaveformRig()
    {
        view.setLookAndFeel (nullptr);
        processor.alertDispatcher->removeListener (this);
    }

    /** Appends a take whose frame k holds value (k) on every channel; stops it when asked. */
    void record (juce::int64 numFrames, const std::function<float (juce::int64)>& value, bool stop = true)
    {
        processor.setRecording (true);
        juce::AudioBuffer<float> block (2, blockSize);

        for (juce::int64 done = 0; done < numFrames; done += blockSize)
        {
            const auto count = (int) juce::jmin ((juce::int64) blockSize, numFrames - done);

            for (int i = 0; i < count; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, i, value (done + i));

            processor.recordBuffer.prepareRoom (count);
            processor.recordBuffer.append (block, count);
        }

        if (stop)
            processor.setRecording (false);
    }

    void setSampleFolder (const juce::File& folder)
    {
        settings->setProperty (SettingsManager::settingsSection, "defaultSaveLocation", folder.getFullPathName());
    }

    TempHome home;
    NewProjectAudioProcessor processor { home.getFolder().getChildFile ("no-daemon-here"), RawLinkPeer::findFreePort(),
                                         "qvWaveformTest" + juce::String (juce::Random::getSystemRandom().nextInt64()) };
    juce::SharedResourcePointer<SettingsManager> settings;
    Palette palette;
    WaveFormVisualizer view { processor };
    juce::StringArray alerts;

private:
    void alertDispatched (const AlertDialouge& alert) override { alerts.add (alert.message); }
};
