#pragma once

#include "CustomStandaloneFilterWindow.h"

#include <DelayedCall.h>

#include <QuorvantelVersion.h>

/** The application object: opens the shell settings, builds and shows the main window, and
    takes it down again at quit. */
class CustomStandaloneFilterApp : public juce::JUCEApplication
{
public:
    CustomStandaloneFilterApp();

    const juce::String getApplicationName() override { return name; }
    const juce::String getApplicationVersion() override { return Quorvantel::versionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /** Builds the main window (not yet visible). */
    virtual CustomStandaloneFilterWindow* createWindow();

    /** The options of the shell settings file (on Linux: ~/.Quorvantel/Quorvantel.settings). */
    static juce::PropertiesFile::Options getSettingsOptions();

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<CustomStandaloneFilterWindow> mainWindow;
    const juce::String name { "Quorvantel" };

    // A quit that found modal components open asks again once they have had time to go.
    static constexpr int quitRetryDelayMs = 100;
    DelayedCall quitRetry;

    JUCE_DECLARE_NON_COPYABLE (CustomStandaloneFilterApp)
};
