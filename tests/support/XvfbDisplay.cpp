/*
 * Starts a private Xvfb server on a free display number and keeps one Xlib connection to it,
 * through which it looks up top-level windows, moves them, asks them to close, captures screen
 * pixels and sets a RandR video mode. The constructor tries numbers from a start that depends on
 * the process id, spawns Xvfb, connects while that server is still running, and keeps the server
 * only when the display's lock file holds its process id. It then creates the window-manager atoms
 * and points DISPLAY at the server. When no connection was made, every other method returns an
 * empty or false result; the destructor closes the connection, terminates the server and restores
 * DISPLAY.
 */
#include "XvfbDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    // The header keeps the connection as void* so that it needs no Xlib include; this casts it
    // back.
    Display* asDisplay (void* p) { return static_cast<Display*> (p); }

    /** A server that lost the race for a number exits at once; a healthy one answers soon. */
    Display* connectWhileRunning (SpawnedProcess& server, const juce::String& name, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // The loop also ends as soon as the server exits, so a server that lost the number costs
        // no timeout; null means it exited or timed out.
        while (juce::Time::getMillisecondCounter() < deadline && server.isRunning())
        {
            // XOpenDisplay fails until the server listens on its socket, so it is retried every 20
            // ms.
            if (auto* d = XOpenDisplay (name.toRawUTF8()))
                return d;

            juce::Thread::sleep (20);
        }

        return nullptr;
    }

    /** Whether the display's lock names this server: a server writes its process id there
        before it accepts connections, and one that finds the lock taken exits without writing. */
    bool ownsDisplay (SpawnedProcess& server, int number)
    {
        // A missing lock file loads as an empty string, which counts as not owned; trim() strips
        // the padding and newline around the process id.
        const auto lock = juce::File ("/tmp/.X" + juce::String (number) + "-lock").loadFileAsString().trim();
        return lock.isNotEmpty() && lock.getIntValue() == (int) server.getPid();
    }

    juce::String textProperty (Display* d, ::Window w, const char* name)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        juce::String text;

        // Any type: programs store names as UTF8_STRING as well as STRING.
        if (XGetWindowProperty (d, w, XInternAtom (d, name, False), 0, 1024, False, AnyPropertyType,
                                &type, &format, &count, &after, &data)
                == Success
            && data != nullptr)
        {
            // Only 8-bit data is taken as text; any other format yields an empty string.
            if (format == 8)
                text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

            // Freed whenever Xlib returned data, including data that was not turned into text.
            XFree (data);
        }

        return text;
    }

    juce::String titleOf (Display* d, ::Window w)
    {
        const auto title = textProperty (d, w, "_NET_WM_NAME");
        // WM_NAME is read only when _NET_WM_NAME is missing or empty.
        return title.isNotEmpty() ? title : textProperty (d, w, "WM_NAME");
    }

    std::optional<juce::Rectangle<int>> boundsOf (Display* d, ::Window w)
    {
        XWindowAttributes attributes;

        // A window that is unmapped, unviewable or already gone yields nothing; the ignoring error
        // handler turns a vanished window into a zero return here.
        if (XGetWindowAttributes (d, w, &attributes) == 0 || attributes.map_state != IsViewable)
            return std::nullopt;

        int x = 0, y = 0;
        ::Window child;
        // Translating the window's own origin to the root gives screen coordinates, whatever the
        // window's parent is.
        XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
        return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
    }

    /** Ignores X errors for windows that vanish while they are looked at. */
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }
}

XvfbDisplay::XvfbDisplay (int w, int h)
    : width (w), height (h)
{
    // The handler is process-wide; returning 0 replaces Xlib's default handler, which would end
    // the process on an error about a window that has vanished.
    XSetErrorHandler (ignoreErrors);

    // Start somewhere different per process so that parallel tests rarely collide.
    for (int attempt = 0, number = 100 + (int) (getpid() % 400); attempt < 40; ++attempt, ++number)
    {
        // For example, process id 12345 starts at 100 + 345 = 445 and tries 445 to 484.
        const auto candidate = ":" + juce::String (number);

        // A socket or lock file means another server holds the number, so it is skipped without
        // starting anything.
        if (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists()
            || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            continue;

        // "-noreset" keeps the server from resetting when its last client disconnects; "-nolisten
        // tcp" leaves only the local socket.
        auto process = std::make_unique<SpawnedProcess> (juce::StringArray { "Xvfb", candidate,
                                                                             "-screen", "0", juce::String (w) + "x" + juce::String (h) + "x24",
                                                                             "-nolisten", "tcp", "-noreset" });

        // If Xvfb cannot be started at all, the search ends and isRunning() stays false.
        if (! process->isStarted())
            return;

        if (auto* d = connectWhileRunning (*process, candidate, 10000))
        {
            // Another test's server may have taken the number between the check above and the
            // start: ours then exits, but this connection reached the other one.
            if (! ownsDisplay (*process, number))
            {
                // The connection reached someone else's server; drop it and go on to the next
                // number.
                XCloseDisplay (d);
                continue;
            }

            connection = d;
            name = candidate;
            server = std::move (process);
            break;
        }
    }

    if (connection == nullptr)
        return;

    // A bare server knows only the predefined atoms. Programs look the window-manager protocol
    // atoms up without creating them, so without a window manager they would not take part in
    // closing or naming windows: create them as a window manager would have.
    for (const auto* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                              "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS",
                              "_MOTIF_WM_HINTS" })
        XInternAtom (asDisplay (connection), atom, False);

    // The round trip makes sure the atoms exist on the server before any other client looks them
    // up.
    XSync (asDisplay (connection), False);

    // Recorded so that the destructor can restore DISPLAY, or unset it when there was none.
    if (const auto* existing = std::getenv ("DISPLAY"))
        previousDisplay = juce::String (existing);

    setenv ("DISPLAY", name.toRawUTF8(), 1);
}

XvfbDisplay::~XvfbDisplay()
{
    // A constructor that failed never changed DISPLAY, so there is nothing to undo.
    if (connection == nullptr)
        return;

    // Closed before the server stops, so that this connection never sees the server vanish, which
    // Xlib's default I/O error handler answers by ending the process.
    XCloseDisplay (asDisplay (connection));
    server->terminate();

    if (previousDisplay.has_value())
        setenv ("DISPLAY", previousDisplay->toRawUTF8(), 1);
    else
        unsetenv ("DISPLAY");
}

// Only direct children of the root are searched: without a window manager, top-level windows are
// never reparented. The do-while scans at least once, even with a zero timeout.
std::optional<XvfbDisplay::Window> XvfbDisplay::waitForWindow (const juce::String& titlePart, int timeoutMs) const
{
    if (connection == nullptr)
        return std::nullopt;

    auto* d = asDisplay (connection);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    do
    {
        ::Window root, parent, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (d, DefaultRootWindow (d), &root, &parent, &children, &count) != 0)
        {
            std::optional<Window> found;

            // The first child that both matches the title and is viewable wins; a match that is
            // not yet mapped is passed over, and the next scan finds it once it is.
            for (unsigned int i = 0; i < count && ! found.has_value(); ++i)
            {
                const auto title = titleOf (d, children[i]);

                if (title.contains (titlePart))
                    if (const auto bounds = boundsOf (d, children[i]))
                        found = Window { children[i], title, *bounds };
            }

            if (children != nullptr)
                XFree (children);

            if (found.has_value())
                return found;
        }

        // Polls every 50 ms until the deadline.
        juce::Thread::sleep (50);
    } while (juce::Time::getMillisecondCounter() < deadline);

    return std::nullopt;
}

std::optional<juce::Rectangle<int>> XvfbDisplay::getWindowBounds (const Window& window) const
{
    if (connection == nullptr)
        return std::nullopt;

    // Gives nothing once the window is unmapped or destroyed.
    return boundsOf (asDisplay (connection), window.id);
}

juce::Image XvfbDisplay::capture (juce::Rectangle<int> area) const
{
    if (connection == nullptr)
        return {};

    auto* d = asDisplay (connection);
    // For example, (1900, 1000, 100, 100) on a 1920x1080 screen is clipped to (1900, 1000, 20,
    // 80); an area entirely off the screen gives an empty image.
    area = area.isEmpty() ? getScreenBounds() : area.getIntersection (getScreenBounds());

    if (area.isEmpty())
        return {};

    // Reading the root window gives what the screen shows, with every window composed on it.
    auto* xImage = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    // The image is left uncleared because the loop below writes every pixel.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    {
        // The inner scope ends the bitmap access before the image is returned.
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        // Xvfb's 24-bit visual is 0x00RRGGBB in the masks below.
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & xImage->red_mask) >> 16), (juce::uint8) ((p & xImage->green_mask) >> 8), (juce::uint8) (p & xImage->blue_mask)));
            }
    }

    XDestroyImage (xImage);
    return image;
}

bool XvfbDisplay::moveWindow (const Window& window, juce::Point<int> topLeft) const
{
    if (connection == nullptr)
        return false;

    auto* d = asDisplay (connection);
    // The sync makes sure the move has reached the server before the call returns; true only means
    // that a connection exists.
    XMoveWindow (d, window.id, topLeft.x, topLeft.y);
    XSync (d, False);
    return true;
}

bool XvfbDisplay::requestClose (const Window& window) const
{
    if (connection == nullptr)
        return false;

    auto* d = asDisplay (connection);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The WM_PROTOCOLS form: the first word names the protocol, the second carries the timestamp.
    event.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // With an empty event mask, the client message goes to the client that created the window;
    // true means only that the server accepted the event.
    const auto sent = XSendEvent (d, window.id, False, NoEventMask, &event) != 0;
    XSync (d, False);
    return sent;
}

bool XvfbDisplay::showAsMonitor (int refreshRateHz) const
{
    if (connection == nullptr || refreshRateHz <= 0)
        return false;

    auto* d = asDisplay (connection);
    const auto root = DefaultRootWindow (d);
    auto* resources = XRRGetScreenResources (d, root);

    if (resources == nullptr)
        return false;

    auto done = false;

    if (resources->noutput > 0)
    {
        // Only the first output and the CRTC it currently drives are changed; with no output or no
        // CRTC, only the work area is set.
        auto* output = XRRGetOutputInfo (d, resources, resources->outputs[0]);
        auto* crtc = output != nullptr && output->crtc != 0 ? XRRGetCrtcInfo (d, resources, output->crtc) : nullptr;

        if (crtc != nullptr)
        {
            // Blanking as a monitor's timing has it; the pixel clock gives the wanted rate.
            auto modeName = std::to_string (width) + "x" + std::to_string (height) + "_" + std::to_string (refreshRateHz);
            XRRModeInfo mode {};
            mode.width = (unsigned int) width;
            mode.height = (unsigned int) height;
            // With 1920x1080 at 60 Hz: hTotal 2200, vTotal 1125, dotClock 2200 * 1125 * 60 =
            // 148,500,000.
            mode.hSyncStart = mode.width + 88;
            mode.hSyncEnd = mode.hSyncStart + 44;
            mode.hTotal = mode.width + 280;
            mode.vSyncStart = mode.height + 4;
            mode.vSyncEnd = mode.vSyncStart + 5;
            mode.vTotal = mode.height + 45;
            mode.dotClock = (unsigned long) mode.hTotal * mode.vTotal * (unsigned long) refreshRateHz;
            // The name points into modeName, which lives until the end of this block, beyond the
            // XRRCreateMode call.
            mode.name = modeName.data();
            mode.nameLength = (unsigned int) modeName.size();

            if (const auto id = XRRCreateMode (d, root, &mode); id != 0)
            {
                XRRAddOutputMode (d, resources->outputs[0], id);
                // Keeps the CRTC's position, rotation and outputs, changing only the mode.
                done = XRRSetCrtcConfig (d, resources, output->crtc, CurrentTime, crtc->x, crtc->y, id, crtc->rotation,
                                         crtc->outputs, crtc->noutput)
                    == Success;
            }

            XRRFreeCrtcInfo (crtc);
        }

        if (output != nullptr)
            XRRFreeOutputInfo (output);
    }

    XRRFreeScreenResources (resources);

    // The work area is published even when the mode could not be set; the result reports only the
    // mode.
    const long workArea[] { 0, 0, width, height };
    XChangeProperty (d, root, XInternAtom (d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (workArea), 4);
    XSync (d, False);
    return done;
}

bool XvfbDisplay::savePng (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return false;

    file.getParentDirectory().createDirectory();
    // The old file is deleted first, because a FileOutputStream on an existing file appends to it.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
