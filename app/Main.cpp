#include "CustomStandaloneFilterApp.h"

#include <X11DisplayCheck.h>
#include <X11MessageLoop.h>

#include <iostream>

// The program supplies JUCE's application hook and entry point itself; JUCE's own standalone
// application is not used.
JUCE_CREATE_APPLICATION_DEFINE (CustomStandaloneFilterApp)

namespace juce
{
    // The command line as JUCE keeps it for the application object.
    extern const char* const* juce_argv;
    extern int juce_argc;
}

// JUCE's start-up and shut-down of an application, around a message loop that also handles the
// X events Xlib has read ahead. Where there is no display to show a window on, it says so and
// starts nothing.
int main (int argc, char* argv[])
{
    juce::juce_argc = argc;
    juce::juce_argv = argv;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;

    const juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    const std::unique_ptr<juce::JUCEApplicationBase> app (juce::JUCEApplicationBase::createInstance());

    if (const auto problem = X11DisplayCheck::findProblem (app->getApplicationName()); problem.isNotEmpty())
    {
        std::cerr << problem << std::endl;
        return 1;
    }

    if (app->initialiseApp())
        X11MessageLoop::run();

    return app->shutdownApp();
}
