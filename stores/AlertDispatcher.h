#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** One button of an alert. */
struct OptionButton
{
    enum ClickAction
    {
        closeAlert = 0,  // closes the alert; the callback is not run
        runCallback = 1  // runs the callback; the alert stays open
    };

    juce::String text;
    int clickAction = closeAlert;
    std::function<void()> callback;
};

/** One alert: a title, a message and the buttons from left to right. */
struct AlertDialouge
{
    AlertDialouge (const juce::String& titleToUse, const juce::String& messageToUse, juce::Array<OptionButton>&& optionsToUse)
        : title (titleToUse), message (messageToUse), options (optionsToUse)
    {
    }

    juce::String title;
    juce::String message;
    juce::Array<OptionButton> options;
};

/**
    The application's one channel for telling the user something.

    Shared through juce::SharedResourcePointer<AlertDispatcher>. Senders and listeners use it on
    the message thread only. The bus keeps nothing: an alert sent while nobody listens is dropped.
*/
class AlertDispatcher
{
public:
    struct Listener
    {
        virtual void alertDispatched (const AlertDialouge&) = 0;

    protected:
        ~Listener() = default;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Hands one copy of the alert to every listener in turn, synchronously. */
    void sendAlert (const AlertDialouge& alert);

    /** The usual engine alert: title "Error", one "OK" button that closes it. */
    static AlertDialouge makeErrorAlert (const juce::String& message);

private:
    juce::ListenerList<Listener> listeners;
};
