#pragma once

#include "KVTextEditor.h"
#include "PopupPage.h"
#include "SettingsManager.h"

/** The popup shown at start until the user has accepted it once: an explanatory and legal text
    and one button, "Accept", which records the acceptance in the settings store. It has no close
    button; "Accept" is the only way out. */
class DisclaimerPopup : public PopupPage
{
public:
    DisclaimerPopup();
    ~DisclaimerPopup() override;

    /** Where the popup sits over a main window with the given bounds. */
    static juce::Rectangle<int> boundsInWindow (juce::Rectangle<int> window);

    /** The text's styled runs, in reading order. */
    static juce::Array<KVTextEditor::StylizedTextPlaceholder> getRuns();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const KVTextEditor& getDisclaimerText() const noexcept { return disclaimerText; }
    juce::TextButton& getAcceptButton() noexcept { return acceptButton; }

private:
    void accept();

    KVTextEditor disclaimerText;
    juce::TextButton acceptButton;
    juce::SharedResourcePointer<SettingsManager> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisclaimerPopup)
};
