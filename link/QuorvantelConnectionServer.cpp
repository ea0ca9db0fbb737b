#include "QuorvantelConnectionServer.h"
#include "PluginIPM.h"

QuorvantelConnectionServer::QuorvantelConnectionServer (PluginIPM& owner) : link (owner) {}

QuorvantelConnectionServer::~QuorvantelConnectionServer()
{
    stop();
}

juce::InterprocessConnection* QuorvantelConnectionServer::createConnectionObject()
{
    // Runs on the server thread; the link's connected state is safe to read from here.
    return link.isConnected() ? nullptr : &link;
}
