/*
 * Selects JUCE's ALSA device type and opens its default output device with two output channels at
 * the requested rate and block size. On success it runs the processor through an
 * AudioProcessorPlayer callback; any failure leaves the reason in error.
 */
#include "ProcessorOnAlsaDefault.h"

ProcessorOnAlsaDefault::ProcessorOnAlsaDefault (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    // JUCE lists ALSA devices by description; ALSA's "default" device is the type's default.
    devices.getAvailableDeviceTypes();
    devices.setCurrentAudioDeviceType ("ALSA", true);
    auto* alsa = devices.getCurrentDeviceTypeObject();

    if (alsa == nullptr)
    {
        error = "no ALSA device type";
        return;
    }

    alsa->scanForDevices();

    auto setup = devices.getAudioDeviceSetup();
    // The default index picks ALSA's default entry out of the output names that the scan just
    // listed.
    setup.outputDeviceName = alsa->getDeviceNames (false)[alsa->getDefaultDeviceIndex (false)];
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.sampleRate = sampleRate;
    setup.bufferSize = blockSize;
    // No saved state and no fallback to another device: if this device cannot open, error says
    // why.
    error = devices.initialise (0, 2, nullptr, false, {}, &setup);

    if (error.isEmpty() && devices.getCurrentAudioDevice() == nullptr)
        error = "no device opened";

    if (error.isNotEmpty())
    {
        error << " (device " << setup.outputDeviceName << ")";
        return;
    }

    player.setProcessor (&processor);
    devices.addAudioCallback (&player);
}

ProcessorOnAlsaDefault::~ProcessorOnAlsaDefault()
{
    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}
