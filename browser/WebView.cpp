/*
 * Implements choc::ui::WebView over a native WebKitView held by a Pimpl, which is also that view's
 * listener. Finished page loads are passed on to the WebViewListeners, and file-upload requests
 * are answered through an asynchronous juce::FileChooser. When WebKitView::create gives no view,
 * the constructor drops the Pimpl, and every public method then checks for a null pimpl and does
 * nothing, or returns 0 or nullptr. Strings cross between std::string, read as UTF-8, and
 * juce::String.
 */
#include "WebView.h"

#include "../platform/WebKitView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace choc::ui
{

    // Owns the native view and the state it calls back into. It is weak-referenceable so that
    // pageLoaded can tell when a listener has deleted it mid-loop.
    class WebView::Pimpl : private WebKitView::Listener
    {
    public:
        explicit Pimpl (const Options& options)
            : homeUri (getURIHome (options))
        {
            WebKitView::Settings settings;
            settings.developerExtras = options.debugMode;
            settings.userAgent = juce::String (juce::CharPointer_UTF8 (options.userAgent.c_str()));
            view = WebKitView::create (settings, *this);
        }

        bool hasView() const noexcept { return view != nullptr; }
        WebKitView* getView() const noexcept { return view.get(); }

        void navigate (const std::string& url)
        {
            view->loadUri (juce::CharPointer_UTF8 ((url.empty() ? homeUri : url).c_str()));
        }

        void evaluateJavascript (const std::string& script, CompletionHandler handler)
        {
            WebKitView::ScriptCallback callback;

            // With no handler the callback stays empty and the script runs unanswered; otherwise
            // the error is converted to std::string and the result is passed through.
            if (handler != nullptr)
                callback = [handler = std::move (handler)] (const juce::String& error, const juce::var& result)
                {
                    handler (error.toStdString(), result);
                };

            view->evaluateScript (juce::CharPointer_UTF8 (script.c_str()), std::move (callback));
        }

        void addListener (WebViewListener* listener)
        {
            // A null listener is ignored, and a listener added twice is stored only once.
            if (listener != nullptr)
                listeners.addIfNotAlreadyThere (listener);
        }

        void removeListener (WebViewListener* listener) { listeners.removeFirstMatchingValue (listener); }

    private:
        void pageLoaded (const juce::String& address) override
        {
        // wchar_t holds a whole code point on this platform.
            const std::wstring url (address.toWideCharPointer());
            const juce::WeakReference<Pimpl> alive (this);

        // In the order they were added (juce::ListenerList calls the last first). A listener may
        // remove itself or others, or delete the view, meanwhile.
            for (auto* listener : juce::Array<WebViewListener*> (listeners))
            {
                // The loop walks a copy, so removals during it cannot disturb the iteration. The
                // weak reference becomes null if a listener deleted this Pimpl, which ends the
                // loop before any freed member is touched.
                if (alive == nullptr)
                    return;

                // A listener removed earlier in this same loop is skipped.
                if (listeners.contains (listener))
                    listener->sourceChanged (url);
            }
        }

        void filesRequested (bool allowsMultiple, std::function<void (const juce::StringArray&)> answer) override
        {
            // Held as a member so the chooser outlives this call while its dialog is open; a new
            // request replaces it.
            chooser = std::make_unique<juce::FileChooser> ("Choose a file to upload");

            auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

            if (allowsMultiple)
                flags |= juce::FileBrowserComponent::canSelectMultipleItems;

            chooser->launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& fc)
            {
                juce::StringArray paths;

                // A cancelled dialog gives no results, so answer receives an empty list.
                for (auto& file : fc.getResults())
                    paths.add (file.getFullPathName());

                answer (paths);
            });
        }

        const std::string homeUri;
        juce::Array<WebViewListener*> listeners;
        std::unique_ptr<juce::FileChooser> chooser;
        // Declared last, so it is destroyed first, before the chooser and the listener list it
        // calls into.
        std::unique_ptr<WebKitView> view;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Pimpl)
    };

//==============================================================================
    WebView::WebView()
        : WebView (Options {})
    {
    }

    WebView::WebView (const Options& options)
        : pimpl (std::make_unique<Pimpl> (options))
    {
        // A Pimpl without a view is dropped, so every other method only has to test pimpl for
        // null.
        if (! pimpl->hasView())
            pimpl.reset();
    }

    WebView::~WebView() = default;

    void WebView::navigate (const std::string& url)
    {
        if (pimpl != nullptr)
            pimpl->navigate (url);
    }

    void WebView::evaluateJavascript (const std::string& script, CompletionHandler handler)
    {
        if (pimpl != nullptr)
            pimpl->evaluateJavascript (script, std::move (handler));
    }

    int WebView::getPID() const
    {
        return pimpl != nullptr ? pimpl->getView()->getProcessId() : 0;
    }

    void WebView::goBack()
    {
        if (pimpl != nullptr)
            pimpl->getView()->goBack();
    }

    void WebView::goForward()
    {
        if (pimpl != nullptr)
            pimpl->getView()->goForward();
    }

    void WebView::addListener (WebViewListener* listener)
    {
        if (pimpl != nullptr)
            pimpl->addListener (listener);
    }

    void WebView::removeListener (WebViewListener* listener)
    {
        if (pimpl != nullptr)
            pimpl->removeListener (listener);
    }

    WebKitView* WebView::getNativeView() const noexcept
    {
        return pimpl != nullptr ? pimpl->getView() : nullptr;
    }

    std::string WebView::getURIHome (const Options& options)
    {
        if (options.customSchemeUri.empty())
            return "choc://choc.choc/";

        if (options.customSchemeUri.back() == '/')
            return options.customSchemeUri;

        return options.customSchemeUri + "/";
    }

} // namespace choc::ui
