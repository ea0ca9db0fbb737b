#pragma once

#include "KVTextEditor.h"
#include "Page.h"

/** The about page's third tab: the credits, as read-only text in the palette's fonts. Without a
    palette the text stays empty. */
class CreditsPage : public Page
{
public:
    CreditsPage();
    ~CreditsPage() override;

    /** Writes the credits anew (with a palette only). */
    void setupText();

    void lookAndFeelChanged() override;
    void resized() override;

    KVTextEditor creditsText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsPage)
};
