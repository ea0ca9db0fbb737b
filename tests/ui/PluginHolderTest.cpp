/*
 * Checks how the standalone window's settings preparation and JUCE's StandalonePluginHolder handle
 * a saved audio setup. Each test fills a PropertySet, runs
 * CustomStandaloneFilterWindow::prepareSettings on it, and then either inspects the result or
 * builds a holder from it. The first test runs against a private sound server, so the holder opens
 * a real ALSA device and writes its state back into the same settings when it is destroyed. The
 * second points the sound client at a socket that does not exist, and the third keeps an element
 * with another tag name plus an unrelated key.
 */
#include <CustomStandaloneFilterWindow.h>
#include <PulseServer.h>
#include <TempHome.h>

#include <gtest/gtest.h>

namespace
{
    /** A saved audio setup as JUCE writes it after the user enabled two input channels. */
    std::unique_ptr<juce::XmlElement> setupWithInputs()
    {
        auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        xml->setAttribute ("deviceType", "ALSA");
        xml->setAttribute ("audioOutputDeviceName", "default");
        xml->setAttribute ("audioInputDeviceName", "default");
        // JUCE stores a channel set as a binary string, so "11" enables inputs 0 and 1;
        // prepareSettings is expected to remove this attribute.
        xml->setAttribute ("audioDeviceInChans", "11");
        return xml;
    }

    /** Points this process's sound clients at the private server. */
    struct PulseClientEnvironment
    {
        explicit PulseClientEnvironment (const PulseServer& server)
        {
            // Every key is exported with overwrite on, so an earlier value of the same variable in
            // this process is replaced.
            const auto environment = server.getClientEnvironment();

            for (const auto& key : environment.getAllKeys())
                setenv (key.toRawUTF8(), environment[key].toRawUTF8(), 1);
        }
    };
}

TEST (PluginHolder, SavedInputChannelsAreDroppedAndInputIsUnmuted)
{
    TempHome home;
    PulseServer server;
    ASSERT_TRUE (server.isRunning());
    PulseClientEnvironment clientEnvironment (server);

    juce::PropertySet settings;
    settings.setValue ("shouldMuteInput", true);
    settings.setValue ("audioSetup", setupWithInputs().get());

    // This runs before the holder is built because the holder reads "audioSetup" and
    // "shouldMuteInput" from these same settings.
    CustomStandaloneFilterWindow::prepareSettings (settings);

    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
    const auto prepared = settings.getXmlValue ("audioSetup");
    ASSERT_NE (prepared, nullptr);
    EXPECT_FALSE (prepared->hasAttribute ("audioDeviceInChans"));
    EXPECT_EQ (prepared->getStringAttribute ("audioOutputDeviceName"), "default");

    {
        // As the window builds it: the setup it prefers names the block size, and the saved
        // setup's device ("default") is not there, so JUCE falls back to another device.
        juce::StandalonePluginHolder holder (&settings, false, {}, &CustomStandaloneFilterWindow::getPreferredDeviceSetup());
        // The buffer size is set on the already open device; the check below and the saved setup
        // after the scope both expect bufferSizeFrames.
        CustomStandaloneFilterWindow::usePreferredBufferSize (holder.deviceManager);

        EXPECT_FALSE ((bool) holder.getMuteInputValue().getValue());
        EXPECT_EQ (holder.getNumInputChannels(), 0);
        // Both the requested setup and the open device must report an empty input set, not just
        // the holder's channel count.
        EXPECT_TRUE (holder.deviceManager.getAudioDeviceSetup().inputChannels.isZero());

        auto* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << "the private sound server should give ALSA a default device";
        EXPECT_TRUE (device->getActiveInputChannels().isZero());
        EXPECT_GT (device->getActiveOutputChannels().countNumberOfSetBits(), 0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), CustomStandaloneFilterWindow::bufferSizeFrames);
    }

    // The holder saved its state on the way out: still no input channels, still unmuted.
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
    const auto saved = settings.getXmlValue ("audioSetup");
    ASSERT_NE (saved, nullptr);
    EXPECT_FALSE (saved->hasAttribute ("audioDeviceInChans"));
    // The buffer size set through usePreferredBufferSize reaches the stored XML, not only the
    // running device.
    EXPECT_EQ (saved->getIntAttribute ("audioDeviceBufferSize"), CustomStandaloneFilterWindow::bufferSizeFrames);
}

TEST (PluginHolder, WorksWithoutAnyAudioDevice)
{
    TempHome home;
    // No server listens on this path, so the client finds no sound server; the holder must still
    // create its processor.
    setenv ("PULSE_SERVER", "unix:/nonexistent/native", 1);

    juce::PropertySet settings;
    settings.setValue ("audioSetup", setupWithInputs().get());
    CustomStandaloneFilterWindow::prepareSettings (settings);

    juce::StandalonePluginHolder holder (&settings, false);
    EXPECT_NE (holder.processor, nullptr);
    EXPECT_FALSE ((bool) holder.getMuteInputValue().getValue());

    // Whether ALSA opens any device here depends on the machine, so inputs are checked only if one
    // is open.
    if (auto* device = holder.deviceManager.getCurrentAudioDevice())
    {
        EXPECT_TRUE (device->getActiveInputChannels().isZero());
    }
}

TEST (PluginHolder, OtherSettingsAreLeftAlone)
{
    juce::PropertySet settings;
    // The tag is not DEVICESETUP, so prepareSettings must keep this element's input channels as
    // they are.
    auto other = std::make_unique<juce::XmlElement> ("SOMETHINGELSE");
    other->setAttribute ("audioDeviceInChans", "11");
    settings.setValue ("audioSetup", other.get());
    settings.setValue ("windowX", 12);

    CustomStandaloneFilterWindow::prepareSettings (settings);

    EXPECT_TRUE (settings.getXmlValue ("audioSetup")->hasAttribute ("audioDeviceInChans"));
    EXPECT_EQ (settings.getIntValue ("windowX"), 12);
}
