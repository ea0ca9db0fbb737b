#include "AudioCaptureCoordinator.h"
#include "TerminationSignalWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>

/*  QuorvantelDaemon: a windowless application that captures one process's audio into the
    shared capture buffer on the application's command, until the link tells it to end.
*/
class MyRealApp : public juce::JUCEApplication
{
public:
    MyRealApp()
    {
        // A send to an application that has just gone must not kill the daemon.
        std::signal (SIGPIPE, SIG_IGN);
    }

    ~MyRealApp() override
    {
        coordinator.reset();
    }

    const juce::String getApplicationName() override { return "kvAudioAbletonDaemon"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String& commandLine) override
    {
        terminationSignals = std::make_unique<TerminationSignalWatcher> ([] { quit(); });

        auto newCoordinator = std::make_unique<AudioCaptureCoordinator> (endpointsFor (commandLine));
        coordinator = std::move (newCoordinator);
    }

    void shutdown() override
    {
        coordinator.reset();
        terminationSignals.reset();
    }

private:
#if QV_DAEMON_TEST_ENDPOINTS
    // Test builds only: "--port N --buffer NAME --sound-server ADDRESS", so that tests run side
    // by side with their own peer, buffer and server. The shipped daemon reads nothing.
    static AudioCaptureCoordinator::Endpoints endpointsFor (const juce::String& commandLine)
    {
        const auto arguments = juce::StringArray::fromTokens (commandLine, true);
        auto valueOf = [&arguments] (const char* option) { return arguments[arguments.indexOf (option) + 1].unquoted(); };

        AudioCaptureCoordinator::Endpoints endpoints;

        if (arguments.contains ("--port"))
            endpoints.port = valueOf ("--port").getIntValue();

        if (arguments.contains ("--buffer"))
            endpoints.bufferName = valueOf ("--buffer");

        if (arguments.contains ("--sound-server"))
            endpoints.soundServer = valueOf ("--sound-server");

        return endpoints;
    }
#else
    static AudioCaptureCoordinator::Endpoints endpointsFor (const juce::String&)
    {
        return {};
    }
#endif

    std::unique_ptr<TerminationSignalWatcher> terminationSignals;
    std::unique_ptr<AudioCaptureCoordinator> coordinator;
};

START_JUCE_APPLICATION (MyRealApp)
