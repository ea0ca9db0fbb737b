/*
 * Routes SIGTERM and SIGINT through a self-pipe. The handler writes one byte to the non-blocking
 * write end; the message loop watches the read end, drains it, and calls the callback once per
 * wake-up however many signals came.
 */
#include "TerminationSignalWatcher.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    volatile sig_atomic_t signalPipe = -1;

    void onSignal (int signalNumber)
    {
        // errno is saved and restored because the handler can interrupt code that is about to read
        // it.
        const auto savedErrno = errno;
        const auto byte = (char) signalNumber;
        [[maybe_unused]] const auto written = ::write (signalPipe, &byte, 1);
        errno = savedErrno;
    }

    void setHandler (void (*handler) (int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);
        sigaction (SIGINT, &action, nullptr);
    }
}

TerminationSignalWatcher::TerminationSignalWatcher (std::function<void()> onTerminationRequest)
    : callback (std::move (onTerminationRequest))
{
    jassert (signalPipe == -1);

    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        juce::Logger::writeToLog ("Cannot watch for termination signals: " + juce::String (strerror (errno)));
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd)
    {
        char drained[16];

        while (::read (fd, drained, sizeof (drained)) > 0) {}

        callback();
    });

    // The write end is published before the handler is installed, so a signal never finds
    // signalPipe at -1.
    signalPipe = pipeEnds[1];
    setHandler (onSignal);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (pipeEnds[0] < 0)
        return;

    // Default handlers return before the pipe closes, so no handler writes to a closed descriptor.
    setHandler (SIG_DFL);
    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}
