#include "LoadEventFilter.h"

#include <gtest/gtest.h>

using Action = LoadEventFilter::Action;

namespace
{
    // One WebKitGTK event: 's' started, 'f' failed, 'c' cancelled, 'F' finished.
    std::vector<Action> run (const std::string& events)
    {
        LoadEventFilter filter;
        std::vector<Action> finishes;

        for (auto e : events)
        {
            switch (e)
            {
                case 's': filter.loadStarted(); break;
                case 'f': filter.loadFailed ("Could not connect", false); break;
                case 'c': filter.loadFailed ("Load request cancelled", true); break;
                case 'F': finishes.push_back (filter.loadFinished()); break;
                default:  ADD_FAILURE() << "unknown event " << e;
            }
        }

        return finishes;
    }
}

TEST (LoadEventFilter, TurnsWebKitEventsIntoPageChanges)
{
    struct Case
    {
        const char* events;
        std::vector<Action> expected;
    };

    const std::vector<Case> cases {
        { "sF", { Action::notifyListeners } },
        // a failure's own finish loads the error page; the error page's finish is heard
        { "sfF", { Action::showErrorPage } },
        { "sfFsF", { Action::showErrorPage, Action::notifyListeners } },
        // a cancellation changes nothing, not even its trailing finish
        { "scF", { Action::none } },
        { "scsF", { Action::notifyListeners } },
        // a new load after a failure forgets it
        { "sfsF", { Action::notifyListeners } },
        { "sFsFsF", { Action::notifyListeners, Action::notifyListeners, Action::notifyListeners } },
        // only the finish right after the failure is swallowed
        { "sfFF", { Action::showErrorPage, Action::notifyListeners } },
    };

    for (auto& c : cases)
        EXPECT_EQ (run (c.events), c.expected) << c.events;
}

TEST (LoadEventFilter, ErrorPageEscapesTheMessage)
{
    LoadEventFilter filter;
    filter.loadFailed ("<script>alert('x')</script> & \"more\"", false);

    EXPECT_EQ (filter.errorPageHtml(),
               "<!DOCTYPE html><html><head><title>Error</title></head><body><h2>"
               "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"
               "</h2></body></html>");
}
