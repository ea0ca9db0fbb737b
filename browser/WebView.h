#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

class WebKitView;

namespace choc::ui
{

/** The program's web view: loads addresses, moves through the history, runs scripts in the
    page, tells its listeners the address of every finished page load and knows the id of the
    process that plays the page's media.

    Without a display no native view can be made; the view then does nothing: getPID() answers
    0, scripts are never answered and no listener is ever called. Message thread only.
*/
    class WebView
    {
    public:
        struct Options
        {
        /** Turns on WebKit's developer extras (its developer tools). */
            bool debugMode = false;

        /** When not empty, the user agent the view sends. */
            std::string userAgent;

        /** Base of the home address (see getURIHome). */
            std::string customSchemeUri;
        };

        class WebViewListener
        {
        public:
        /** A page of the main frame has finished loading; url is its address. */
            virtual void sourceChanged (std::wstring url) = 0;

        protected:
            ~WebViewListener() = default;
        };

    /** error is empty on success; result is void when the script gave nothing usable. */
        using CompletionHandler = std::function<void (const std::string& error, const juce::var& result)>;

        WebView();
        explicit WebView (const Options& options);
        ~WebView();

    /** Loads the address; an empty one loads the home address. Text that is not an address
        loads nothing.
    */
        void navigate (const std::string& url);

    /** Runs the script in the current page and later calls the handler, on the message thread.
        An empty handler runs the script unanswered.
    */
        void evaluateJavascript (const std::string& script, CompletionHandler handler = {});

    /** The id of the process that plays the page's media, 0 when unknown. */
        int getPID() const;

        void goBack();
        void goForward();

    /** Adds a listener once; it must remove itself before it is destroyed. */
        void addListener (WebViewListener*);
        void removeListener (WebViewListener*);

    /** The native view to be hosted in a window, nullptr when none could be made. */
        WebKitView* getNativeView() const noexcept;

    /** The address that navigate loads for an empty text. Never empty. */
        static std::string getURIHome (const Options&);

    private:
        class Pimpl;
        std::unique_ptr<Pimpl> pimpl;

        JUCE_DECLARE_NON_COPYABLE (WebView)
    };

} // namespace choc::ui
