#pragma once

#include "KVWebViewer.h"
#include "MakerAddresses.h"
#include "Page.h"

/** The about page's second tab: the maker's bug-report form in a web view of its own. */
class BugReportPage : public Page,
                      public choc::ui::WebView::WebViewListener
{
public:
    explicit BugReportPage (const MakerAddresses&);
    ~BugReportPage() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A page has loaded in the form's view: it gets the scroll-bar style again. */
    void sourceChanged (std::wstring url) override;

    KVWebViewer webViewer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BugReportPage)
};
