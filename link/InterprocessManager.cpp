/*
 * Wraps an id and payload with this end's name as a JSON object and sends its UTF-8 bytes through
 * writeFrame, which a subclass may redirect. Incoming frames are parsed by readMessage, which
 * keeps only messages carrying the peer's name. dispatch then calls the handler for the id before
 * every listener.
 */
#include "InterprocessManager.h"

#include <algorithm>
#include <cstring>
#include <iostream>

IInterProcessManager::IInterProcessManager (int portNumber)
    : juce::InterprocessConnection (true, magicNumber),
      port (portNumber)
{
}

IInterProcessManager::~IInterProcessManager()
{
    // Stops the reader thread before anything below this class is gone.
    disconnect();
    listeners.clear();
}

juce::String IInterProcessManager::getPeerName() const
{
    // Any sender name other than "plugin" makes the peer "plugin".
    return getSenderName() == "plugin" ? "daemon" : "plugin";
}

bool IInterProcessManager::sendMessage (MessageID id, juce::var payload)
{
    auto message = std::make_unique<juce::DynamicObject>();
    message->setProperty ("sender", getSenderName());
    message->setProperty ("messageId", static_cast<int> (id));
    message->setProperty ("payload", payload);

    const auto text = juce::JSON::toString (juce::var (message.release()));
    const auto* utf8 = text.toRawUTF8();

    // strlen leaves out the terminating zero, so the body holds only the JSON text.
    return writeFrame (juce::MemoryBlock (utf8, std::strlen (utf8)));
}

bool IInterProcessManager::writeFrame (const juce::MemoryBlock& body)
{
    return juce::InterprocessConnection::sendMessage (body);
}

std::optional<MessageData> IInterProcessManager::readMessage (const juce::MemoryBlock& block, const juce::String& expectedSender)
{
    // The body carries no terminating zero; stop at one anyway.
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto length = std::find (bytes, bytes + block.getSize(), '\0') - bytes;
    const auto text = juce::String::fromUTF8 (bytes, (int) length);

    juce::var parsed;
    const auto result = juce::JSON::parse (text, parsed);

    if (result.failed())
    {
        std::cerr << "Failed to parse JSON: " << result.getErrorMessage() << std::endl;
        return std::nullopt;
    }

    // Valid JSON that is not an object, such as an array or a number, has no dynamic object and is
    // rejected.
    auto* object = parsed.getDynamicObject();

    if (object == nullptr)
        return std::nullopt;

    MessageData data;
    data.sender = object->getProperty ("sender").toString();
    // A missing messageId property converts to 0.
    data.messageId = static_cast<MessageID> (static_cast<int> (object->getProperty ("messageId")));
    data.payload = object->getProperty ("payload");

    // The sender must be non-empty and match the peer's name, and the id must not be the default
    // value.
    if (data.sender.isEmpty() || data.sender != expectedSender || data.messageId == MessageID {})
        return std::nullopt;

    return data;
}

void IInterProcessManager::messageReceived (const juce::MemoryBlock& block)
{
    if (const auto message = readMessage (block, getPeerName()))
        dispatch (*message);
}

void IInterProcessManager::dispatch (const MessageData& data)
{
    if (auto handler = handlers.find (data.messageId); handler != handlers.end())
        handler->second (data);

    // Listeners get every accepted message, whether or not a handler exists for its id, and always
    // after that handler has run.
    listeners.call ([&data] (Listener& l) { l.IPMMessageRecieved (data); });
}
