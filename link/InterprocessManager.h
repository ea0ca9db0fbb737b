#pragma once

#include "IPMMessageHandler.h"

#include <juce_events/juce_events.h>

#include <optional>

/*  One end of the link: JUCE's inter-process framing (magic 0xF2B49E2C, little-endian length)
    around a UTF-8 JSON object {"sender", "messageId", "payload"}.

    Received messages are acted on only when they come from the other end's name; each goes to
    its handler, if any, and then to every listener. Everything runs on the message thread.
*/
class IInterProcessManager : public juce::InterprocessConnection,
                             public IPMMessageHandler
{
public:
    static constexpr juce::uint32 magicNumber = 0xF2B49E2C;

    /** The loopback port the application listens on and the daemon connects to. */
    static constexpr int linkPort = 54346;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void IPMMessageRecieved (MessageData) {}
        virtual void IPMConnectionMade() {}
        virtual void IPMConnectionLost() {}
    };

    explicit IInterProcessManager (int portNumber);
    ~IInterProcessManager() override;

    /** True when every byte went out; false with no connection. */
    bool sendMessage (MessageID id, juce::var payload);

    void messageReceived (const juce::MemoryBlock& block) override;

    /** The message a frame's body holds when it is a JSON object from expectedSender with a
        non-zero id; nothing otherwise. A body that is not JSON writes one line to stderr. */
    static std::optional<MessageData> readMessage (const juce::MemoryBlock& body, const juce::String& expectedSender);

    /** Listens (the application) or connects (the daemon). */
    virtual bool connectToSocket() = 0;

    /** This end's name: "plugin" or "daemon". */
    virtual juce::String getSenderName() const = 0;

    const int port;
    juce::ListenerList<Listener> listeners;

protected:
    /** Hands one received message to its handler, then to every listener. */
    void dispatch (const MessageData& message);

    /** Writes one framed body; true when every byte went out. The application's end overrides
        this to write through the daemon's connection. */
    virtual bool writeFrame (const juce::MemoryBlock& body);

    juce::String getPeerName() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IInterProcessManager)
};
