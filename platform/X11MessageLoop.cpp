#include "X11MessageLoop.h"

// JUCE's own X11 declarations (its display and its Xlib bindings), as its plug-in wrappers take
// them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
    // One turn of JUCE's message loop: waits until something is ready, then dispatches it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

void X11MessageLoop::run()
{
    auto* messageManager = juce::MessageManager::getInstance();
    runWhile ([messageManager] { return ! messageManager->hasStopMessageBeenSent(); });

    // What was posted before the quit, and the quit itself, go as JUCE's loop takes them.
    messageManager->runDispatchLoop();
}

void X11MessageLoop::runWhile (const std::function<bool()>& condition)
{
    while (condition())
    {
        dispatchEventsAlreadyRead();
        juce::dispatchNextMessageOnSystemQueue (false);
    }
}

void X11MessageLoop::dispatchEventsAlreadyRead()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int queued = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11.xEventsQueued (display, QueuedAlready);
    }

    // JUCE's handler for the connection reads every queued event before it returns.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
}
