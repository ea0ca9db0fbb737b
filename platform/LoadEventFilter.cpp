/*
 * A small state machine over one pending outcome. loadFailed() records what the next
 * loadFinished() should do, loadStarted() clears it, and loadFinished() consumes it, so each
 * failure affects at most one finish.
 */
#include "LoadEventFilter.h"

void LoadEventFilter::loadStarted() noexcept
{
    afterFailure = AfterFailure::nothing;
}

void LoadEventFilter::loadFailed (const juce::String& message, bool wasCancelled)
{
    if (wasCancelled)
    {
        afterFailure = AfterFailure::swallow;
        return;
    }

    afterFailure = AfterFailure::showError;
    errorMessage = message;
}

LoadEventFilter::Action LoadEventFilter::loadFinished() noexcept
{
    // Reads and resets in one step. After a failure's finish, the next finish (for example the
    // error page's own load) notifies the listeners again.
    const auto pending = std::exchange (afterFailure, AfterFailure::nothing);

    switch (pending)
    {
        case AfterFailure::showError: return Action::showErrorPage;
        case AfterFailure::swallow:   return Action::none;
        case AfterFailure::nothing:   break;
    }

    return Action::notifyListeners;
}

juce::String LoadEventFilter::errorPageHtml() const
{
    return "<!DOCTYPE html><html><head><title>Error</title></head><body><h2>"
         + escapeHtml (errorMessage)
         + "</h2></body></html>";
}

// The ampersand is replaced first, so the ampersands that the later replacements insert are not
// escaped twice.
juce::String LoadEventFilter::escapeHtml (const juce::String& text)
{
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("'", "&#39;");
}
