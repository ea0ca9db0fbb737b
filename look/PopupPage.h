#pragma once

#include "KVTextButton.h"
#include "Page.h"
#include "PopupTitleLabel.h"

/** A page shown over the main window, with a title strip and a close button "X".
    Popups are made by EditorPageBase::createPopupPage and close themselves with closePage(),
    inside which the popup stack deletes them. */
class PopupPage : public Page
{
public:
    PopupPage();
    ~PopupPage() override;

    void lookAndFeelChanged() override;

    /** Lays the title strip and the close button out at the top of the area and removes them
        from it; derived popups call it first in resized(). Does nothing without a title area. */
    void createTitleArea (juce::Rectangle<int>& area);

    bool showTitleArea = true;
    KVTextButton closeButton;
    PopupTitleLabel titleLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupPage)
};
