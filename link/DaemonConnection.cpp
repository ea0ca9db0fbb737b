/*
 * Routes each frame of one accepted connection either to the verifier or, once markVerified has
 * been called, to the link.
 */
#include "DaemonConnection.h"

#include <utility>

DaemonConnection::DaemonConnection (Verifier& verifierToUse, juce::uint32 magicNumber)
    : juce::InterprocessConnection (true, magicNumber),
      verifier (verifierToUse),
      acceptTime (juce::Time::getMillisecondCounter())
{
}

DaemonConnection::~DaemonConnection()
{
    // Notify::no keeps connectionLost, and so the link's linkLost, from being called while the
    // object is being destroyed.
    disconnect (-1, Notify::no);
}

void DaemonConnection::markVerified (Link& link) noexcept
{
    verifiedLink = &link;
}

void DaemonConnection::connectionLost()
{
    if (verifiedLink != nullptr)
        verifiedLink->linkLost();
}

void DaemonConnection::messageReceived (const juce::MemoryBlock& body)
{
    if (verifiedLink != nullptr)
    {
        verifiedLink->linkFrameArrived (body);
        return;
    }

    // Only the first frame reaches the verifier; later frames of a connection that stays
    // unverified are dropped here.
    if (std::exchange (sentFrame, true))
        return;

    verifier.firstFrameArrived (*this, body);
}
