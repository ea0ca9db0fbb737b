#pragma once

#include <juce_core/juce_core.h>

/** Turns WebKitGTK's load events into what the web view does with them.

    WebKitGTK reports a failed load twice: as a failure, and then as a finished load of the
    address shown before. That finished load is not a page change: it is swallowed, and after a
    real failure (not a cancellation) it is where the error page gets loaded, so the listeners
    hear only the error page's own load.
*/
class LoadEventFilter
{
public:
    enum class Action
    {
        none,               ///< nothing to do
        notifyListeners,    ///< a page has finished loading: tell the listeners its address
        showErrorPage       ///< load errorPageHtml() in place of the failed page
    };

    void loadStarted() noexcept;
    void loadFailed (const juce::String& message, bool wasCancelled);
    Action loadFinished() noexcept;

    /** The error page for the last failure, its message HTML-escaped. */
    juce::String errorPageHtml() const;

    static juce::String escapeHtml (const juce::String& text);

private:
    enum class AfterFailure
    {
        nothing,
        showError,
        swallow
    };

    AfterFailure afterFailure = AfterFailure::nothing;
    juce::String errorMessage;
};
