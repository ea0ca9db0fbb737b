/*
 * Gives tests a real XDND drop target. The constructor starts a Python helper on the Xvfb display
 * with the target area and a record file, waits until the record says "ready" and the window shows
 * up, then opens a second X connection for XTest input. The helper appends lines to the record,
 * and readRecord, getDrops and countPositionsAnswered read the whole file again on every call.
 * dragFrom fakes a button press, motion in small steps to the window's centre, and a release.
 */
#include "XdndDropTarget.h"
#include "MessagePump.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
    Display* asDisplay (void* d) { return static_cast<Display*> (d); }

    constexpr int startTimeoutMs = 20000;
    // Each step moves about 12 px, with 40 ms between steps.
    constexpr int stepPixels = 12;
    constexpr int stepPauseMs = 40;
    constexpr int settlePauseMs = 150;
}

XdndDropTarget::XdndDropTarget (const XvfbDisplay& display, juce::Rectangle<int> area)
    : record (".drops"), log (".log")
{
    record.getFile().create();

    juce::StringPairArray environment;
    environment.set ("DISPLAY", display.getName());
    environment.set ("GDK_BACKEND", "x11");
    environment.set ("NO_AT_BRIDGE", "1");

    // Debian's interpreter: it is the one python3-gi installs for.
    process = std::make_unique<SpawnedProcess> (juce::StringArray { "/usr/bin/python3", QV_XDND_DROP_TARGET_SCRIPT,
                                                                    juce::String (area.getX()), juce::String (area.getY()),
                                                                    juce::String (area.getWidth()), juce::String (area.getHeight()),
                                                                    record.getFile().getFullPathName() },
                                                environment, log.getFile());

    // Waits for "ready" or for the helper to exit; the second check tells the two apart. When any
    // stage fails, ready stays false and dragFrom returns false.
    const auto mapped = pumpMessagesUntil ([this] { return readRecord().contains ("ready") || ! process->isRunning(); }, startTimeoutMs)
                     && readRecord().contains ("ready");

    if (const auto window = mapped ? display.waitForWindow ("XdndDropTarget", startTimeoutMs) : std::nullopt)
    {
        bounds = window->bounds;
        input = XOpenDisplay (display.getName().toRawUTF8());
        ready = input != nullptr;
    }
}

XdndDropTarget::~XdndDropTarget()
{
    // The X connection is closed before process.reset() kills the helper.
    if (input != nullptr)
        XCloseDisplay (asDisplay (input));

    process.reset();
}

juce::StringArray XdndDropTarget::readRecord() const
{
    // trimEnd drops the trailing newline, so no empty last line is returned.
    return juce::StringArray::fromLines (record.getFile().loadFileAsString().trimEnd());
}

std::vector<juce::StringArray> XdndDropTarget::getDrops() const
{
    std::vector<juce::StringArray> drops;

    for (const auto& line : readRecord())
    {
        // Fields are tab-separated; a line of the form "drop<TAB>..." yields its fields after the
        // first.
        auto fields = juce::StringArray::fromTokens (line, "\t", {});

        if (fields[0] == "drop")
        {
            fields.remove (0);
            drops.push_back (fields);
        }
    }

    return drops;
}

int XdndDropTarget::countPositionsAnswered() const
{
    int count = 0;

    for (const auto& line : readRecord())
        count += line == "over" ? 1 : 0;

    return count;
}

bool XdndDropTarget::waitForDrops (size_t count, int timeoutMs) const
{
    return pumpMessagesUntil ([this, count] { return getDrops().size() >= count; }, timeoutMs);
}

void XdndDropTarget::movePointer (juce::Point<int> to, int pauseMs)
{
    XTestFakeMotionEvent (asDisplay (input), -1, to.x, to.y, CurrentTime);
    XFlush (asDisplay (input));
    pumpMessagesFor (pauseMs);
}

bool XdndDropTarget::dragFrom (juce::Point<int> start, int acceptTimeoutMs)
{
    if (! ready)
        return false;

    // Taken before the drag, so only answers to this drag are counted.
    const auto answeredBefore = countPositionsAnswered();

    movePointer (start, settlePauseMs);
    XTestFakeButtonEvent (asDisplay (input), 1, True, CurrentTime);
    // The pointer is moved again after the press and given time, so the press lands at start
    // before any motion begins.
    movePointer (start, settlePauseMs);

    // Small steps, as a hand moves: the source starts its drag on the first moves, and the target
    // answers each position before the next.
    const auto end = bounds.getCentre();
    const auto distance = start.getDistanceFrom (end);
    // A distance of 300 px gives 25 steps; at least one step is taken even when start is already
    // at the centre. At i == steps the point is exactly end.
    const auto steps = juce::jmax (1, distance / stepPixels);

    for (int i = 1; i <= steps; ++i)
        movePointer (start + (end - start) * i / steps, stepPauseMs);

    // A loaded machine may take a while to start the drag or to answer: the hand stays over the
    // window until the source has heard the window's answer.
    int wiggle = 1;
    // Each poll moves the pointer 1 px to one side and then the other, so motion events keep
    // coming; success needs two new "over" lines. On a time-out accepted is false, but the button
    // is still released.
    const auto accepted = pumpMessagesUntil ([&]
    {
        movePointer (end + juce::Point<int> (wiggle, 0), stepPauseMs);
        wiggle = -wiggle;
        return countPositionsAnswered() - answeredBefore >= 2;
    }, acceptTimeoutMs);

    // The release always happens, so the display is never left with the button held down.
    XTestFakeButtonEvent (asDisplay (input), 1, False, CurrentTime);
    XFlush (asDisplay (input));
    pumpMessagesFor (settlePauseMs);
    return accepted;
}
