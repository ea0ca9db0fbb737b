#pragma once

#include "IconTextButton.h"
#include "KVWebViewer.h"
#include "MakerAddresses.h"
#include "Page.h"

/** The about page's first tab: a row of five buttons that open the maker's web presences in the
    default browser, above the maker's contact form in a web view of its own.

    A button whose address the build does not have is disabled. */
class ContactPage : public Page,
                    public choc::ui::WebView::WebViewListener
{
public:
    explicit ContactPage (const MakerAddresses&);
    ~ContactPage() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A page has loaded in the form's view: it gets the scroll-bar style again. */
    void sourceChanged (std::wstring url) override;

    IconTextButton chatServerButton, websiteButton, photoProfileButton, messageProfileButton, videoChannelButton;
    KVWebViewer webViewer;

private:
    void setUpLinkButton (IconTextButton&, const juce::String& text, const juce::Drawable& icon, const juce::String& address);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContactPage)
};
