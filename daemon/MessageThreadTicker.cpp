/*
 * Arms a non-blocking monotonic timerfd that fires every periodMs, the first time one period after
 * construction, and registers it with the Linux event loop so that the callback runs on the
 * message thread.
 */
#include "MessageThreadTicker.h"

#include <cerrno>
#include <cstring>

#include <sys/timerfd.h>
#include <unistd.h>

MessageThreadTicker::MessageThreadTicker (int periodMs, std::function<void()> onTick)
    : timerFd (::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      callback (std::move (onTick))
{
    if (timerFd < 0)
    {
        juce::Logger::writeToLog ("Cannot create a timer: " + juce::String (std::strerror (errno)));
        return;
    }

    // Milliseconds split into seconds and nanoseconds: 1500 gives {1, 500000000}.
    const timespec period { periodMs / 1000, (long) (periodMs % 1000) * 1000000L };
    const itimerspec schedule { period, period };
    ::timerfd_settime (timerFd, 0, &schedule, nullptr);

    juce::LinuxEventLoop::registerFdCallback (timerFd, [this] (int fd)
    {
        // Reading takes the expirations, so that the loop does not wake again for them.
        juce::uint64 expirations = 0;

        if (::read (fd, &expirations, sizeof (expirations)) == (ssize_t) sizeof (expirations))
            callback();
    });
}

MessageThreadTicker::~MessageThreadTicker()
{
    // If the timer could not be created, nothing was registered and there is nothing to undo.
    if (timerFd < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (timerFd);
    ::close (timerFd);
}
