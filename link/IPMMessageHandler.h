#pragma once

#include "MessageID.h"

#include <functional>
#include <map>

/** The table of handlers by message id that each end of the link fills in its constructor.
    Inserting for an id that already has a handler keeps the first one. */
class IPMMessageHandler
{
public:
    virtual ~IPMMessageHandler() = default;

    std::map<MessageID, std::function<void (const MessageData&)>> handlers;
};
