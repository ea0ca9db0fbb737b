/*
 * Delivers each alert synchronously to every registered listener and builds the standard
 * one-button error alert.
 */
#include "AlertDispatcher.h"

void AlertDispatcher::sendAlert (const AlertDialouge& alert)
{
    const AlertDialouge copy (alert);
    listeners.call ([&copy] (Listener& l) { l.alertDispatched (copy); });
}

AlertDialouge AlertDispatcher::makeErrorAlert (const juce::String& message)
{
    return { "Error", message, { OptionButton { "OK", OptionButton::closeAlert, {} } } };
}
