/*
 * Reveals a file by first trying the session bus's FileManager1 ShowItems call, then falling back
 * to opening the parent folder with xdg-open. reveal() hands the work to a detached thread.
 * revealNow() runs both steps in order and stops at the first that succeeds. Each GLib object a
 * step creates is held by a unique_ptr alias with its matching release function, so every early
 * return frees what was made so far.
 */
#include "FileRevealer.h"

#include "ProcessLauncher.h"

#include <gio/gio.h>

#include <memory>
#include <thread>

namespace
{
    // A file manager that is installed but not running is started by the bus; give it time.
    constexpr int showItemsTimeoutMs = 10000;

    // Turns a GLib release function into a deleter type, so unique_ptr frees each kind of GLib
    // object the way GLib expects.
    template <typename T, void (*release) (T*)>
    struct GDeleter
    {
        void operator() (T* p) const noexcept { release (p); }
    };

    void freeString (gchar* s) { g_free (s); }
    void freeError (GError* e) { g_error_free (e); }
    void unrefObject (GDBusConnection* c) { g_object_unref (c); }
    void unrefVariant (GVariant* v) { g_variant_unref (v); }

    using GCharPtr = std::unique_ptr<gchar, GDeleter<gchar, freeString>>;
    using GErrorPtr = std::unique_ptr<GError, GDeleter<GError, freeError>>;
    using GConnectionPtr = std::unique_ptr<GDBusConnection, GDeleter<GDBusConnection, unrefObject>>;
    using GVariantPtr = std::unique_ptr<GVariant, GDeleter<GVariant, unrefVariant>>;
}

void FileRevealer::reveal (const juce::File& file)
{
    // The lambda holds its own copy of the file, so the thread needs nothing from the caller once
    // started; being detached, it is never joined.
    std::thread ([file] { revealNow (file); }).detach();
}

bool FileRevealer::revealNow (const juce::File& file)
{
    // Short-circuit: xdg-open runs only when the bus call got no reply.
    return showInFileManager (file) || openContainingFolder (file);
}

bool FileRevealer::showInFileManager (const juce::File& file)
{
    GError* rawError = nullptr;
    // The URI is built from the full path name; on failure GLib sets rawError, which the GErrorPtr
    // below takes over and frees.
    const GCharPtr uri { g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, &rawError) };
    GErrorPtr error { rawError };

    if (uri == nullptr)
        return false;

    // A connection of our own for each request: the shared session connection would outlive a
    // bus that went away and keep failing.
    const GCharPtr address { g_dbus_address_get_for_bus_sync (G_BUS_TYPE_SESSION, nullptr, &rawError) };
    error.reset (rawError);

    if (address == nullptr)
        return false;

    // The connection authenticates as a client and registers on the bus as a message bus
    // connection.
    const auto flags = (GDBusConnectionFlags) (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                               | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    rawError = nullptr;
    const GConnectionPtr bus { g_dbus_connection_new_for_address_sync (address.get(), flags, nullptr, nullptr, &rawError) };
    error.reset (rawError);

    if (bus == nullptr)
        return false;

    // ShowItems takes an array of URIs; the ^as format reads it from this null-terminated C array.
    const gchar* uris[] = { uri.get(), nullptr };
    rawError = nullptr;
    // The empty second string is the startup id. The call blocks this thread for up to
    // showItemsTimeoutMs.
    const GVariantPtr reply { g_dbus_connection_call_sync (bus.get(),
                                                           "org.freedesktop.FileManager1",
                                                           "/org/freedesktop/FileManager1",
                                                           "org.freedesktop.FileManager1",
                                                           "ShowItems",
                                                           g_variant_new ("(^ass)", uris, ""),
                                                           nullptr,
                                                           G_DBUS_CALL_FLAGS_NONE,
                                                           showItemsTimeoutMs,
                                                           nullptr,
                                                           &rawError) };
    error.reset (rawError);
    // The private connection is closed explicitly before the unique_ptr drops its reference.
    g_dbus_connection_close_sync (bus.get(), nullptr, nullptr);

    return reply != nullptr;
}

bool FileRevealer::openContainingFolder (const juce::File& file)
{
    const auto xdgOpen = ProcessLauncher::findProgram ("xdg-open");

    if (xdgOpen == juce::File())
        return false;

    ProcessLauncher launcher;
    return launcher.launch (xdgOpen, { file.getParentDirectory().getFullPathName() });
}
