#pragma once

#include "SampleChart.h"

#include <PopupPage.h>

/*  The sample library: the catalogued recordings in a SampleChart, with two tabs choosing all
    recordings or this run's, and a menu per row to show a file in the file manager, rename it or
    delete it.

    The main window opens it with
        createPopupPage<SamplesPopup> ("samplesPage", SamplesPopup::popupBounds, processor);
*/
class SamplesPopup : public PopupPage
{
public:
    explicit SamplesPopup (NewProjectAudioProcessor& processor);
    ~SamplesPopup() override;

    /** The popup's bounds over the main window's rectangle: a twentieth of each side left free. */
    static juce::Rectangle<int> popupBounds (juce::Rectangle<int> window);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Deletes the file and then its catalogue entries, and reloads the shown list. A file that
        cannot be deleted is reported and keeps its entries. */
    void deleteSample (const juce::File& file);

    /** The row menu of a name: "Open File Location", "Rename File", "Delete File". */
    juce::PopupMenu createRowMenu (const SampleInfoItem& item, TableItemButton& button);

    /** How the row menu opens: downwards from the mouse, items a twentieth of the page high. */
    juce::PopupMenu::Options getRowMenuOptions() const;

    /** Shows the row menu at the mouse. */
    void showRowMenu (const SampleInfoItem& item, TableItemButton& button);

    SampleChart& getChart() noexcept { return sampleChart; }

    juce::TextButton& getAllRecordingsButton() noexcept { return allRecordingsButton; }
    juce::TextButton& getSessionRecordingsButton() noexcept { return sessionRecordingsButton; }

private:
    void showAllRecordings();
    void showSessionRecordings();
    void reloadShownList();

    juce::SharedResourcePointer<SampleManager> sampleManager;
    SampleChart sampleChart;
    juce::TextButton allRecordingsButton, sessionRecordingsButton;
    juce::SharedResourcePointer<AlertDispatcher> alerts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesPopup)
};
