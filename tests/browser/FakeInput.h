#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Pointer clicks and key presses sent to an X display through the XTest extension, as a user
    would make them: they reach whichever window is under the pointer or has the X focus. */
class FakeInput
{
public:
    explicit FakeInput (const juce::String& displayName);
    ~FakeInput();

    bool isConnected() const noexcept { return display != nullptr; }

    /** A left click at a screen position. */
    void click (juce::Point<int> screenPosition);

    /** Presses and releases the key of an X keysym name ("a", "z", "Return"), with the given
        modifiers held ("Control_L", "Shift_L"). */
    void pressKey (const juce::String& keysymName, const juce::StringArray& modifiers = {});

    /** Types plain lower-case letters and digits. */
    void type (const juce::String& text);

private:
    void key (const juce::String& keysymName, bool down);

    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FakeInput)
};
