#include "CustomStandaloneFilterWindow.h"

CustomStandaloneFilterWindow::CustomStandaloneFilterWindow (const juce::String& title, juce::PropertySet& settings)
    : juce::StandaloneFilterWindow (title, juce::Colour (backgroundColour), &settings, false, {}, &getPreferredDeviceSetup())
{
    usePreferredBufferSize (pluginHolder->deviceManager);

    // Rebuilds the title-bar buttons in our look.
    setLookAndFeel (&titleBarLookAndFeel);

    // JUCE's options menu would offer audio input and state files: its button never shows.
    for (auto* child : getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
        {
            removeChildComponent (button);
            break;
        }
    }
}

CustomStandaloneFilterWindow::~CustomStandaloneFilterWindow()
{
    // Nothing may still refer to the title-bar look when it goes.
    setLookAndFeel (nullptr);
}

void CustomStandaloneFilterWindow::prepareSettings (juce::PropertySet& settings)
{
    settings.setValue ("shouldMuteInput", false);

    // JUCE re-opens the input channels that a saved setup names, whatever the holder asks for.
    if (auto setup = settings.getXmlValue ("audioSetup"); setup != nullptr && setup->hasTagName ("DEVICESETUP")
                                                          && setup->hasAttribute ("audioDeviceInChans"))
    {
        setup->removeAttribute ("audioDeviceInChans");
        settings.setValue ("audioSetup", setup.get());
    }
}

const juce::AudioDeviceManager::AudioDeviceSetup& CustomStandaloneFilterWindow::getPreferredDeviceSetup()
{
    // The device's thread and the sound server's client thread wake once per block even when
    // nothing plays: JUCE's default of 512 frames keeps them busy about 94 times a second at
    // 48 kHz. Twice that block still starts a preview or a monitored capture within about a
    // tenth of a second.
    static const auto setup = []
    {
        juce::AudioDeviceManager::AudioDeviceSetup s;
        s.bufferSize = bufferSizeFrames;
        return s;
    }();

    return setup;
}

void CustomStandaloneFilterWindow::usePreferredBufferSize (juce::AudioDeviceManager& deviceManager)
{
    // A saved setup whose device has gone makes JUCE fall back to the default device with none
    // of the preferred setup, at the device's default block size; the holder then saves that
    // size and every later start would keep it. The program offers no block-size choice of its
    // own, so the preferred size wins wherever the device has it.
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr || device->getCurrentBufferSizeSamples() == bufferSizeFrames
        || ! device->getAvailableBufferSizes().contains (bufferSizeFrames))
        return;

    // A failed open leaves no device at all: the block size it had is still better than silence.
    const auto working = deviceManager.getAudioDeviceSetup();
    auto preferred = working;
    preferred.bufferSize = bufferSizeFrames;

    if (deviceManager.setAudioDeviceSetup (preferred, true).isNotEmpty())
        deviceManager.setAudioDeviceSetup (working, true);
}
