#include "CustomStandaloneFilterWindow.h"

CustomStandaloneFilterWindow::CustomStandaloneFilterWindow (const juce::String& title, juce::PropertySet& settings)
    : juce::StandaloneFilterWindow (title, juce::Colour (backgroundColour), &settings, false, {}, &getPreferredDeviceSetup())
{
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
