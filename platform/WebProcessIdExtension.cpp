// Loaded by WebKit into each web process of a view. Page audio plays in this process, so the
// view needs its id to name it as the capture target; no public WebKit call gives it.

#include "WebProcessIdMessage.h"

#include <webkit2/webkit-web-extension.h>

#include <unistd.h>

namespace
{
    void sendProcessId (WebKitWebPage* page)
    {
        auto* message = webkit_user_message_new (webProcessIdMessageName, g_variant_new_int32 ((gint32) getpid()));
        webkit_web_page_send_message_to_view (page, message, nullptr, nullptr, nullptr);
    }

    void documentLoaded (WebKitWebPage* page, gpointer)
    {
        sendProcessId (page);
    }

    void pageCreated (WebKitWebExtension*, WebKitWebPage* page, gpointer)
    {
        g_signal_connect (page, "document-loaded", G_CALLBACK (documentLoaded), nullptr);
        sendProcessId (page);
    }
}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize (WebKitWebExtension* extension)
{
    g_signal_connect (extension, "page-created", G_CALLBACK (pageCreated), nullptr);
}
