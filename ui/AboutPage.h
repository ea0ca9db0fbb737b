#pragma once

#include "BugReportPage.h"
#include "ContactPage.h"
#include "CreditsPage.h"
#include "PopupPage.h"

/** The about popup: three tabs over the contact, bug-report and credits pages, covering the whole
    main window. It has no title; its close button sits in the top right corner.

    Built anew for every opening (the main window opens it through
    EditorPageBase::createPopupPage with the name "aboutPage" and its own bounds), so its web
    views load their forms again each time. */
class AboutPage : public PopupPage
{
public:
    /** Takes the maker's addresses from the build; tests pass their own. */
    explicit AboutPage (const MakerAddresses& = MakerAddresses::fromBuild());
    ~AboutPage() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::shared_ptr<ContactPage> contactPage;
    std::shared_ptr<BugReportPage> bugReportPage;
    std::shared_ptr<CreditsPage> creditsPage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPage)
};
