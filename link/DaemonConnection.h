#pragma once

#include <juce_events/juce_events.h>

/**
    One accepted connection on the application's end of the link.

    It starts out unverified: its first frame goes to the verifier, which decides whether the peer
    is the daemon; later frames of an unverified connection are dropped. Once verified it hands
    every frame, and its loss, to the link. Callbacks run on the message thread.
*/
class DaemonConnection : public juce::InterprocessConnection
{
public:
    struct Verifier
    {
        virtual ~Verifier() = default;

        /** The first frame of an unverified connection. */
        virtual void firstFrameArrived (DaemonConnection&, const juce::MemoryBlock&) = 0;
    };

    struct Link
    {
        virtual ~Link() = default;

        /** A frame of the verified connection. */
        virtual void linkFrameArrived (const juce::MemoryBlock&) = 0;

        /** The verified connection broke. */
        virtual void linkLost() = 0;
    };

    DaemonConnection (Verifier&, juce::uint32 magicNumber);
    ~DaemonConnection() override;

    /** From now on frames and the loss go to the link. */
    void markVerified (Link& link) noexcept;

    bool isVerified() const noexcept { return verifiedLink != nullptr; }

    /** When the connection was accepted, on juce::Time::getMillisecondCounter()'s clock. */
    juce::uint32 getAcceptTime() const noexcept { return acceptTime; }

    /** True once this unverified connection has delivered its first frame. */
    bool hasSentFrame() const noexcept { return sentFrame; }

    /** Marks this unverified connection as found past its time-out. */
    void markOverdue() noexcept { foundOverdue = true; }
    bool isMarkedOverdue() const noexcept { return foundOverdue; }

    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock&) override;

private:
    Verifier& verifier;
    Link* verifiedLink = nullptr;
    const juce::uint32 acceptTime;
    bool sentFrame = false, foundOverdue = false;

    JUCE_DECLARE_NON_COPYABLE (DaemonConnection)
};
