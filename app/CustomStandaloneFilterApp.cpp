#include "CustomStandaloneFilterApp.h"

#include <Fonts.h>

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
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}
