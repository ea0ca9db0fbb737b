#include "CustomStandaloneFilterApp.h"

#include <Fonts.h>
#include <NewProjectAudioProcessor.h>

#include <csignal>

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    appProperties.setStorageParameters (getSettingsOptions());
}

juce::PropertiesFile::Options CustomStandaloneFilterApp::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorvantel";
    options.filenameSuffix = ".settings";
    options.folderName = "";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void CustomStandaloneFilterApp::initialise (const juce::String&)
{
    std::signal (SIGPIPE, SIG_IGN);

    // Every face at once, now that JUCE's font machinery is up.
    Fonts::create();

    mainWindow.reset (createWindow());
    mainWindow->setVisible (true);
}

CustomStandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    auto& settings = *appProperties.getUserSettings();
    CustomStandaloneFilterWindow::prepareSettings (settings);
    return new CustomStandaloneFilterWindow (name, settings);
}

void CustomStandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
    Fonts::deleteInstance();
}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        quitRetry.callAfter (quitRetryDelayMs, [this] { systemRequestedQuit(); });
    }
    else
    {
        quit();
    }
}

//==============================================================================
#if QV_APP_TEST_ENDPOINTS
// Test builds only: "--daemon PATH --port N --buffer NAME --sound-server ADDRESS", so that tests
// run side by side with their own daemon, link, buffer and sound server. The port, buffer and
// server are handed on to the daemon. The shipped program reads nothing.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    const auto arguments = juce::JUCEApplicationBase::getCommandLineParameterArray();
    const auto valueOf = [&arguments] (const char* option) { return arguments[arguments.indexOf (option) + 1]; };

    return new NewProjectAudioProcessor (juce::File (valueOf ("--daemon")),
                                         valueOf ("--port").getIntValue(),
                                         valueOf ("--buffer"),
                                         { "--port", valueOf ("--port"), "--buffer", valueOf ("--buffer"),
                                           "--sound-server", valueOf ("--sound-server") });
}
#else
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NewProjectAudioProcessor();
}
#endif
