#pragma once

#include "GtkSession.h"
#include "LoadEventFilter.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

struct _GtkWidget;
struct _WebKitWebContext;
struct _GCancellable;

/** One WebKitGTK web view, with a web context (and so a web process) of its own, shown in an
    XEmbed plug inside a host window that the caller provides.

    Page audio plays in the view's web process. A small extension loaded into that process
    reports its process id on every page creation and document load; getProcessId() answers
    the last report. All calls and callbacks run on the message thread.
*/
class WebKitView
{
public:
    struct Settings
    {
        bool developerExtras = false;
        juce::String userAgent;

        /** The folder holding the web-process extension, and nothing else: WebKit loads every
            library it finds there into the web process. */
        juce::File extensionFolder = defaultExtensionFolder();
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A page of the main frame has finished loading (never the failed load itself). */
        virtual void pageLoaded (const juce::String& address) = 0;

        /** The page asks for files to upload. Call answer exactly once, with no paths to cancel. */
        virtual void filesRequested (bool allowsMultiple,
                                     std::function<void (const juce::StringArray& paths)> answer) = 0;
    };

    using ScriptCallback = std::function<void (const juce::String& error, const juce::var& result)>;

    /** Makes a view, or nothing when GTK cannot run here (no display). */
    static std::unique_ptr<WebKitView> create (const Settings&, Listener&);

    /** Only for create(), once GTK runs. */
    WebKitView (const Settings&, Listener&);
    ~WebKitView();

    /** Starts loading the address; false (and nothing loads) when it is not a valid URI. */
    bool loadUri (const juce::String& address);

    /** Shows an HTML text that has no base address: it reports itself as "about:blank". */
    void loadHtml (const juce::String& html);

    /** Runs the script in the page; the callback gets an error text or the result as a var.
        An empty callback runs the script unanswered. Callbacks still pending when the view is
        destroyed are dropped without a call.
    */
    void evaluateScript (const juce::String& script, ScriptCallback callback);

    void goBack();
    void goForward();

    /** The id of the web process that runs (and plays) the pages, 0 before it has reported. */
    int getProcessId() const noexcept { return processId; }

    /** Puts the view into a GtkPlug embedded in the given X window. Once only. */
    void embedInto (unsigned long hostWindow);

    /** Tells the page whether it has the keyboard focus, as an XEmbed host does when its
        embedder gains or loses the focus: the page's window becomes active and focused (the
        page then reports focus to its scripts and draws its caret), or neither. */
    void setFocused (bool shouldBeFocused);

    /** Called when the pointer is pressed inside the page. */
    std::function<void()> onPressed;

    /** Maps or unmaps an X window, which XEmbed hosts need: they ignore JUCE's visibility. */
    static void setWindowMapped (unsigned long window, bool shouldBeMapped);

    /** "webextensions" next to the running executable. */
    static juce::File defaultExtensionFolder();

private:
    void handleLoadChanged (int loadEvent);
    void handleLoadFailed (const juce::String& message, bool wasCancelled);
    bool handleUserMessage (const char* name, int value);
    bool handleKeyPress (unsigned int keyval, unsigned int state);

    friend struct WebKitViewSignals;

    juce::SharedResourcePointer<GtkSession> session;
    Listener& listener;
    LoadEventFilter loadEvents;
    _WebKitWebContext* context = nullptr;
    _GtkWidget* webView = nullptr;
    _GtkWidget* plug = nullptr;
    _GCancellable* cancellable = nullptr;
    int processId = 0;

    JUCE_DECLARE_NON_COPYABLE (WebKitView)
};
