#pragma once

#include "CustomTitleBarLNF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

/** The main window: JUCE's standalone window and plug-in holder with the program's own title bar
    and without JUCE's options menu (audio settings, state files, reset).

    The window saves its position when it goes and is placed there at the next start; its holder
    saves the audio device state and the processor's state in the same settings.
*/
class CustomStandaloneFilterWindow : public juce::StandaloneFilterWindow
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff161616;

    /** Builds the window, its holder and the processor with its editor. The settings must have
        been prepared with prepareSettings() and must outlive the window. */
    CustomStandaloneFilterWindow (const juce::String& title, juce::PropertySet& settings);
    ~CustomStandaloneFilterWindow() override;

    /** Readies the shell settings for a holder: audio input starts unmuted and a saved audio
        setup is stripped of input channels, so that the device never opens an input. */
    static void prepareSettings (juce::PropertySet& settings);

    /** Frames per device block wherever the device offers that size. */
    static constexpr int bufferSizeFrames = 1024;

    /** What the holder asks of the default output device where no saved setup says otherwise. */
    static const juce::AudioDeviceManager::AudioDeviceSetup& getPreferredDeviceSetup();

    /** Reopens the holder's device with bufferSizeFrames if it runs with another block size
        that the device also offers. The window calls it once its holder has opened the device. */
    static void usePreferredBufferSize (juce::AudioDeviceManager& deviceManager);

private:
    CustomTitleBarLNF titleBarLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomStandaloneFilterWindow)
};
