/*
 * Shows the bug-report form in a web view that fills the page and listens to that view, so each
 * finished load runs lookAndFeelChanged, which takes the palette and styles the view's scroll bars
 * again.
 */
#include "BugReportPage.h"

#include "MakerForm.h"
#include "Palette.h"

BugReportPage::BugReportPage (const MakerAddresses& addresses)
{
    addAndMakeVisible (webViewer);
    MakerForm::show (webViewer, addresses.getBugReportForm(), "Bug report form");
    webViewer.addListener (this);
}

BugReportPage::~BugReportPage()
{
    webViewer.removeListener (this);
}

void BugReportPage::lookAndFeelChanged()
{
    auto* p = dynamic_cast<Palette*> (&getLookAndFeel());

    if (p == nullptr)
        return;

    palette = p;
    MakerForm::styleScrollbars (webViewer, *p);
}

void BugReportPage::paint (juce::Graphics&)
{
}

void BugReportPage::resized()
{
    webViewer.setBounds (getLocalBounds());
}

void BugReportPage::sourceChanged (std::wstring)
{
    lookAndFeelChanged();
}
