#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/*  A processor playing through this process's ALSA "default" output device, as the standalone
    holder plays the application's processor: 48 kHz, stereo out, no inputs. ALSA's pulse plugin
    routes that device to the sound server that PULSE_SERVER names, so set it first. The device
    closes when this object goes.
*/
class ProcessorOnAlsaDefault
{
public:
    explicit ProcessorOnAlsaDefault (juce::AudioProcessor& processor, double sampleRate = 48000.0, int blockSize = 512);
    ~ProcessorOnAlsaDefault();

    /** Empty when the device runs the processor; else why not. */
    const juce::String& getError() const noexcept { return error; }

private:
    juce::AudioDeviceManager devices;
    juce::AudioProcessorPlayer player;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ProcessorOnAlsaDefault)
};
