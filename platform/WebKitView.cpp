#include "WebKitView.h"
#include "WebProcessIdMessage.h"

#include <cstring>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

namespace
{
    // What a pending script evaluation owns; the view itself is never reached from here, so a
    // view destroyed meanwhile cannot be touched.
    struct PendingScript
    {
        WebKitView::ScriptCallback callback;
    };

    void scriptFinished (GObject* source, GAsyncResult* result, gpointer userData)
    {
        const std::unique_ptr<PendingScript> pending (static_cast<PendingScript*> (userData));
        GError* error = nullptr;
        auto* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), result, &error);

        if (error != nullptr)
        {
            const juce::String message (juce::CharPointer_UTF8 (error->message));
            const auto cancelled = g_error_matches (error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free (error);

            if (! cancelled)
                pending->callback (message, {});

            return;
        }

        juce::var parsed;

        if (value != nullptr)
        {
            if (! jsc_value_is_undefined (value))
            {
                if (auto* json = jsc_value_to_json (value, 0))
                {
                    // JSON::parse drops top-level strings and numbers; fromString keeps them.
                    parsed = juce::JSON::fromString (juce::CharPointer_UTF8 (json));
                    g_free (json);
                }
            }

            g_object_unref (value);
        }

        pending->callback ({}, parsed);
    }

    // XEmbed messages (version 0 of the protocol) and the focus detail "current".
    enum XEmbedMessage : long
    {
        xembedWindowActivate = 1,
        xembedWindowDeactivate = 2,
        xembedFocusIn = 4,
        xembedFocusOut = 5
    };

    void sendXEmbedMessage (GtkWidget* plug, XEmbedMessage message)
    {
        auto* window = gtk_widget_get_window (plug);

        if (window == nullptr)
            return;

        auto* display = GDK_WINDOW_XDISPLAY (window);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = GDK_WINDOW_XID (window);
        event.xclient.message_type = gdk_x11_get_xatom_by_name_for_display (gdk_window_get_display (window), "_XEMBED");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;

        XSendEvent (display, GDK_WINDOW_XID (window), False, NoEventMask, &event);
        XFlush (display);
    }
}

struct WebKitViewSignals
{
    static void loadChanged (WebKitWebView*, WebKitLoadEvent loadEvent, gpointer view)
    {
        static_cast<WebKitView*> (view)->handleLoadChanged ((int) loadEvent);
    }

    static gboolean loadFailed (WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer view)
    {
        const auto cancelled = g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
        static_cast<WebKitView*> (view)->handleLoadFailed (juce::CharPointer_UTF8 (error->message), cancelled);
        return TRUE;   // WebKit's own error page is replaced by ours
    }

    static gboolean userMessage (WebKitWebView*, WebKitUserMessage* message, gpointer view)
    {
        auto* parameters = webkit_user_message_get_parameters (message);

        if (parameters == nullptr || ! g_variant_is_of_type (parameters, G_VARIANT_TYPE_INT32))
            return FALSE;

        return static_cast<WebKitView*> (view)->handleUserMessage (webkit_user_message_get_name (message),
                                                                   g_variant_get_int32 (parameters));
    }

    static gboolean fileChooser (WebKitWebView*, WebKitFileChooserRequest* request, gpointer view)
    {
        // An answer that never comes (the dialog went with its view) releases the request,
        // which WebKit then cancels.
        g_object_ref (request);
        const std::shared_ptr<WebKitFileChooserRequest> held (request, [] (WebKitFileChooserRequest* r) { g_object_unref (r); });

        static_cast<WebKitView*> (view)->listener.filesRequested (webkit_file_chooser_request_get_select_multiple (request) != FALSE,
                                                                  [held] (const juce::StringArray& paths)
        {
            if (paths.isEmpty())
            {
                webkit_file_chooser_request_cancel (held.get());
                return;
            }

            std::vector<const gchar*> files;

            for (auto& path : paths)
                files.push_back (path.toRawUTF8());

            files.push_back (nullptr);
            webkit_file_chooser_request_select_files (held.get(), files.data());
        });

        return TRUE;
    }

    static gboolean buttonPressed (GtkWidget*, GdkEvent*, gpointer view)
    {
        if (auto& callback = static_cast<WebKitView*> (view)->onPressed)
            callback();

        return FALSE;   // the page still gets the click
    }

    static gboolean keyPressed (GtkWidget*, GdkEventKey* event, gpointer view)
    {
        return static_cast<WebKitView*> (view)->handleKeyPress (event->keyval, event->state) ? TRUE : FALSE;
    }
};

//==============================================================================
std::unique_ptr<WebKitView> WebKitView::create (const Settings& settings, Listener& listener)
{
    if (! juce::SharedResourcePointer<GtkSession>()->isAvailable())
        return {};

    return std::make_unique<WebKitView> (settings, listener);
}

WebKitView::WebKitView (const Settings& settings, Listener& viewListener)
    : listener (viewListener)
{
    context = webkit_web_context_new();

    // Inside the sandbox the web process sees its own pid namespace, and its reported id would
    // name nothing the capture daemon can find.
    webkit_web_context_set_sandbox_enabled (context, FALSE);
    webkit_web_context_set_web_extensions_directory (context, settings.extensionFolder.getFullPathName().toRawUTF8());

    // Pages play as they do in a desktop browser: the default would keep <audio autoplay> paused.
    auto* policies = webkit_website_policies_new_with_policies ("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    webView = GTK_WIDGET (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                        "web-context", context,
                                        "website-policies", policies,
                                        nullptr));
    g_object_ref_sink (webView);
    g_object_unref (policies);

    auto* preferences = webkit_web_view_get_settings (WEBKIT_WEB_VIEW (webView));
    webkit_settings_set_enable_fullscreen (preferences, TRUE);
    webkit_settings_set_javascript_can_access_clipboard (preferences, TRUE);

    if (settings.developerExtras)
        webkit_settings_set_enable_developer_extras (preferences, TRUE);

    if (settings.userAgent.isNotEmpty())
        webkit_settings_set_user_agent (preferences, settings.userAgent.toRawUTF8());

    cancellable = g_cancellable_new();

    g_signal_connect (webView, "load-changed", G_CALLBACK (WebKitViewSignals::loadChanged), this);
    g_signal_connect (webView, "load-failed", G_CALLBACK (WebKitViewSignals::loadFailed), this);
    g_signal_connect (webView, "user-message-received", G_CALLBACK (WebKitViewSignals::userMessage), this);
    g_signal_connect (webView, "run-file-chooser", G_CALLBACK (WebKitViewSignals::fileChooser), this);
    g_signal_connect (webView, "button-press-event", G_CALLBACK (WebKitViewSignals::buttonPressed), this);
    g_signal_connect (webView, "key-press-event", G_CALLBACK (WebKitViewSignals::keyPressed), this);
}

WebKitView::~WebKitView()
{
    g_cancellable_cancel (cancellable);
    g_signal_handlers_disconnect_by_data (webView, this);

    // The plug's X window may already be gone with the window that held its host (a window
    // closed with the page still in it): GDK would end the process on the error that
    // destroying it then raises.
    auto* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push (display);

    if (plug != nullptr)
        gtk_widget_destroy (plug);

    g_object_unref (webView);
    gdk_x11_display_error_trap_pop_ignored (display);

    g_object_unref (cancellable);
    g_object_unref (context);
}

bool WebKitView::loadUri (const juce::String& address)
{
    if (! g_uri_is_valid (address.toRawUTF8(), G_URI_FLAGS_NONE, nullptr))
        return false;

    webkit_web_view_load_uri (WEBKIT_WEB_VIEW (webView), address.toRawUTF8());
    return true;
}

void WebKitView::loadHtml (const juce::String& html)
{
    webkit_web_view_load_html (WEBKIT_WEB_VIEW (webView), html.toRawUTF8(), nullptr);
}

void WebKitView::evaluateScript (const juce::String& script, ScriptCallback callback)
{
    const auto utf8 = script.toUTF8();
    const auto length = (gssize) utf8.sizeInBytes() - 1;

    if (callback == nullptr)
    {
        webkit_web_view_evaluate_javascript (WEBKIT_WEB_VIEW (webView), utf8, length, nullptr, nullptr,
                                             cancellable, nullptr, nullptr);
        return;
    }

    auto pending = std::make_unique<PendingScript> (PendingScript { std::move (callback) });
    webkit_web_view_evaluate_javascript (WEBKIT_WEB_VIEW (webView), utf8, length, nullptr, nullptr,
                                         cancellable, scriptFinished, pending.release());
}

void WebKitView::goBack()
{
    webkit_web_view_go_back (WEBKIT_WEB_VIEW (webView));
}

void WebKitView::goForward()
{
    webkit_web_view_go_forward (WEBKIT_WEB_VIEW (webView));
}

void WebKitView::embedInto (unsigned long hostWindow)
{
    if (plug != nullptr)
        return;

    plug = gtk_plug_new ((Window) hostWindow);

    // A host that goes first hands the plug back to the root window, which GtkPlug takes for a
    // close request: it would destroy itself and the page with it, under this view's feet. The
    // plug ends with this view and no earlier.
    g_signal_connect (plug, "delete-event", G_CALLBACK (gtk_true), nullptr);
    gtk_container_add (GTK_CONTAINER (plug), webView);
    gtk_widget_show_all (plug);
}

void WebKitView::setFocused (bool shouldBeFocused)
{
    if (plug == nullptr)
        return;

    // GtkPlug takes its window's activation and focus only from these messages, never from X
    // focus events, and GTK focuses the page only while its window is both active and focused.
    // JUCE's XEmbed host sends the focus messages but never activates a plug that arrives after
    // the host was placed in its window; the plug's own messages come in the order a host sends them.
    if (shouldBeFocused)
    {
        sendXEmbedMessage (plug, xembedWindowActivate);
        sendXEmbedMessage (plug, xembedFocusIn);
    }
    else
    {
        sendXEmbedMessage (plug, xembedFocusOut);
        sendXEmbedMessage (plug, xembedWindowDeactivate);
    }
}

void WebKitView::setWindowMapped (unsigned long window, bool shouldBeMapped)
{
    // The host window is JUCE's and may have gone on JUCE's connection meanwhile.
    auto* gdkDisplay = gdk_display_get_default();
    auto* display = GDK_DISPLAY_XDISPLAY (gdkDisplay);
    gdk_x11_display_error_trap_push (gdkDisplay);

    if (shouldBeMapped)
        XMapWindow (display, (Window) window);
    else
        XUnmapWindow (display, (Window) window);

    XFlush (display);
    gdk_x11_display_error_trap_pop_ignored (gdkDisplay);
}

juce::File WebKitView::defaultExtensionFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("webextensions");
}

//==============================================================================
void WebKitView::handleLoadChanged (int loadEvent)
{
    if (loadEvent == WEBKIT_LOAD_STARTED)
    {
        loadEvents.loadStarted();
        return;
    }

    if (loadEvent != WEBKIT_LOAD_FINISHED)
        return;

    switch (loadEvents.loadFinished())
    {
        case LoadEventFilter::Action::notifyListeners:
            if (auto* uri = webkit_web_view_get_uri (WEBKIT_WEB_VIEW (webView)))
                listener.pageLoaded (juce::CharPointer_UTF8 (uri));
            break;

        case LoadEventFilter::Action::showErrorPage:
            loadHtml (loadEvents.errorPageHtml());
            break;

        case LoadEventFilter::Action::none:
            break;
    }
}

void WebKitView::handleLoadFailed (const juce::String& message, bool wasCancelled)
{
    loadEvents.loadFailed (message, wasCancelled);
}

bool WebKitView::handleUserMessage (const char* name, int value)
{
    if (name == nullptr || std::strcmp (name, webProcessIdMessageName) != 0)
        return false;

    processId = value;
    return true;
}

bool WebKitView::handleKeyPress (unsigned int keyval, unsigned int state)
{
    // WebKitGTK binds no undo and redo keys of its own.
    const auto modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);

    if (gdk_keyval_to_lower (keyval) != GDK_KEY_z)
        return false;

    if (modifiers == GDK_CONTROL_MASK)
        webkit_web_view_execute_editing_command (WEBKIT_WEB_VIEW (webView), WEBKIT_EDITING_COMMAND_UNDO);
    else if (modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK))
        webkit_web_view_execute_editing_command (WEBKIT_WEB_VIEW (webView), WEBKIT_EDITING_COMMAND_REDO);
    else
        return false;

    return true;
}
