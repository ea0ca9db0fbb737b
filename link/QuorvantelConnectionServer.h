#pragma once

#include <juce_events/juce_events.h>

class PluginIPM;

/**
    The link's listening socket. Every accepted connection goes to the one PluginIPM, unless
    that link is already connected: then the newcomer is refused (its socket closed), because
    taking it over would break the live link.
*/
class QuorvantelConnectionServer : public juce::InterprocessConnectionServer
{
public:
    explicit QuorvantelConnectionServer (PluginIPM& owner);
    ~QuorvantelConnectionServer() override;

protected:
    juce::InterprocessConnection* createConnectionObject() override;

private:
    PluginIPM& link;

    JUCE_DECLARE_NON_COPYABLE (QuorvantelConnectionServer)
};
