/*
 * Drives an X display through its own Xlib connection, opened on construction and closed on
 * destruction if opening succeeded; the handle is kept as void* and cast back by asDisplay. click
 * and pressKey flush after their events so they are sent at once, while key only queues its event;
 * type sends each character as a keysym name, which is why it suits plain letters and digits.
 */
#include "FakeInput.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }
}

FakeInput::FakeInput (const juce::String& displayName)
    : display (XOpenDisplay (displayName.toRawUTF8()))
{
}

FakeInput::~FakeInput()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

void FakeInput::click (juce::Point<int> screenPosition)
{
    // Apart, as a hand makes them: a press that arrives with the move may reach the component
    // that was under the pointer before.
    XTestFakeMotionEvent (asDisplay (display), -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (asDisplay (display));
    juce::Thread::sleep (50);
    XTestFakeButtonEvent (asDisplay (display), 1, True, CurrentTime);
    XFlush (asDisplay (display));
    juce::Thread::sleep (50);
    XTestFakeButtonEvent (asDisplay (display), 1, False, CurrentTime);
    XFlush (asDisplay (display));
}

void FakeInput::key (const juce::String& keysymName, bool down)
{
    // The name goes first to a keysym, then to a keycode under this display's current keyboard
    // mapping.
    const auto code = XKeysymToKeycode (asDisplay (display), XStringToKeysym (keysymName.toRawUTF8()));
    XTestFakeKeyEvent (asDisplay (display), code, down ? True : False, CurrentTime);
}

void FakeInput::pressKey (const juce::String& keysymName, const juce::StringArray& modifiers)
{
    for (auto& m : modifiers)
        key (m, true);

    key (keysymName, true);
    key (keysymName, false);

    // Modifiers come up in the reverse of the order they went down.
    for (int i = modifiers.size(); --i >= 0;)
        key (modifiers[i], false);

    XFlush (asDisplay (display));
}

void FakeInput::type (const juce::String& text)
{
    for (auto c : text)
        pressKey (juce::String::charToString (c));
}
