#pragma once

#include "AlertDispatcher.h"
#include "KVTextEditor.h"
#include "PopupPage.h"

/** One alert shown as a popup: its title in the title strip, its message as read-only text and
    one button per option along the bottom. An option either closes the popup or runs its
    callback and leaves the popup open. */
class AlertPopup : public PopupPage
{
public:
    explicit AlertPopup (const AlertDialouge&);
    ~AlertPopup() override;

    /** Where an alert sits over a main window with the given bounds. */
    static juce::Rectangle<int> boundsInWindow (juce::Rectangle<int> window);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const KVTextEditor& getMessageEditor() const noexcept { return messageEditor; }
    const juce::OwnedArray<juce::TextButton>& getButtons() const noexcept { return buttons; }

private:
    void init();

    juce::Array<OptionButton> options;
    juce::String title, message;
    KVTextEditor messageEditor;
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertPopup)
};
