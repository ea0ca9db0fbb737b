#pragma once

#include <juce_core/juce_core.h>

/** The messages of the link between the application ("plugin") and the capture daemon ("daemon"). */
enum class MessageID : int
{
    quit = 1,                 // application -> daemon: stop the message loop and exit
    heartbeat = 2,            // both ways, every second
    stopCaptureRequest = 3,   // application -> daemon
    startCaptureRequest = 4,  // application -> daemon: {"PID", "sampleRate"}; answered by 7 or 8
    setSampleRate = 5,        // application -> daemon: {"sampleRate"}
    captureStarted = 7,       // daemon -> application
    captureFailed = 8,        // daemon -> application
    swapPIDMuted = 11,        // application -> daemon: {"PID"}, capture with the process muted
    swapPIDUnmuted = 12       // application -> daemon: {"PID"}, capture with the process audible
};

/** One received message. */
struct MessageData
{
    juce::String sender;
    MessageID messageId {};
    juce::var payload;
};
