#include "QuorvantelConnectionServer.h"
#include "PluginIPM.h"

#include <algorithm>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace
{
    // Enough for the daemon to get through while a few strangers wait for their time-out.
    constexpr size_t maxUnverified = 16;
    constexpr int sweepIntervalMs = 100;
}

QuorvantelConnectionServer::QuorvantelConnectionServer (PluginIPM& owner) : link (owner)
{
}

QuorvantelConnectionServer::~QuorvantelConnectionServer()
{
    stopTimer();
    stop();

    // The server thread is gone: nothing adds to the list any more.
    unverified.clear();
}

bool QuorvantelConnectionServer::startListening (int portNumber)
{
    if (! beginWaitingForSocket (portNumber, "127.0.0.1"))
        return false;

    // On the message thread, which starts this program's processes: none starts in between.
    closeLinkSocketsOnExec();
    return true;
}

void QuorvantelConnectionServer::closeLinkSocketsOnExec() const
{
    const std::unique_ptr<DIR, int (*) (DIR*)> descriptors (opendir ("/proc/self/fd"), closedir);

    if (descriptors == nullptr)
        return;

    const auto port = getBoundPort();

    while (const auto* entry = readdir (descriptors.get()))
    {
        const juce::String name (entry->d_name);

        if (name.isEmpty() || ! name.containsOnly ("0123456789"))
            continue;

        // Every socket bound to the link's port: the listener and the connections it accepted.
        const auto fd = name.getIntValue();
        const auto flags = fcntl (fd, F_GETFD);
        sockaddr_in address {};
        auto length = (socklen_t) sizeof (address);

        if (flags >= 0 && (flags & FD_CLOEXEC) == 0
            && getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) == 0
            && address.sin_family == AF_INET && ntohs (address.sin_port) == port)
            fcntl (fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

juce::InterprocessConnection* QuorvantelConnectionServer::createConnectionObject()
{
    // Called on the server thread straight after the accept, before the socket is used: the
    // earliest moment JUCE lets us at it.
    closeLinkSocketsOnExec();

    if (link.isConnected())
        return nullptr;

    const juce::ScopedLock sl (unverifiedLock);

    if (unverified.size() >= maxUnverified)
        return nullptr;

    DaemonConnection::Verifier& verifier = *this;
    unverified.push_back (std::make_unique<DaemonConnection> (verifier, IInterProcessManager::magicNumber));

    // The sweep runs only while someone waits. Started under the lock, so a sweep that finds the
    // list empty cannot stop it after this; started only once, so that newcomers cannot put off
    // the sweep that makes room for the daemon.
    if (! std::exchange (sweeping, true))
        startTimer (sweepIntervalMs);

    return unverified.back().get();
}

void QuorvantelConnectionServer::firstFrameArrived (DaemonConnection& connection, const juce::MemoryBlock& body)
{
    const auto message = IInterProcessManager::readMessage (body, "daemon");

    // Anything else stays marked by its first frame and goes at the next sweep.
    if (! message.has_value() || link.isConnected())
        return;

    std::unique_ptr<DaemonConnection> verified;

    {
        const juce::ScopedLock sl (unverifiedLock);
        const auto found = std::find_if (unverified.begin(), unverified.end(), [&] (const auto& c) { return c.get() == &connection; });

        if (found == unverified.end())
            return;

        verified = std::move (*found);
        unverified.erase (found);
    }

    link.adopt (std::move (verified), *message);
}

void QuorvantelConnectionServer::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    bool foundOverdue = false;

    {
        const juce::ScopedLock sl (unverifiedLock);

        for (auto& connection : unverified)
        {
            if (! connection->hasSentFrame() && ! connection->isMarkedOverdue()
                && now - connection->getAcceptTime() >= (juce::uint32) verificationTimeoutMs)
            {
                connection->markOverdue();
                foundOverdue = true;
            }
        }
    }

    closeRejected (false);

    // After a busy spell of the message thread, a first frame that came in time may still wait
    // in the queue behind this callback: overdue connections go in a call queued after it.
    if (foundOverdue)
    {
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<QuorvantelConnectionServer> (this)]
        {
            if (weakThis != nullptr)
                weakThis->closeRejected (true);
        });
    }
}

void QuorvantelConnectionServer::closeRejected (bool overdueToo)
{
    std::vector<std::unique_ptr<DaemonConnection>> closing;

    {
        const juce::ScopedLock sl (unverifiedLock);

        for (auto it = unverified.begin(); it != unverified.end();)
        {
            if ((*it)->hasSentFrame() || (overdueToo && (*it)->isMarkedOverdue()))
            {
                closing.push_back (std::move (*it));
                it = unverified.erase (it);
            }
            else
            {
                ++it;
            }
        }

        if (unverified.empty())
        {
            sweeping = false;
            stopTimer();
        }
    }

    // Closed here, outside the lock: each waits for its reader thread to end.
}
