/*
 * Builds the samples page: a three-column SampleChart fed from the shared SampleManager, two radio
 * tabs that switch it between the all and session catalogue lists, and a per-row menu opened from
 * a name click. Menu actions keep the clicked file and safe pointers, so a pick made after the
 * list changed acts on that file, and only while the page or button still exists. Deleting removes
 * the file first, then its session and catalogue entries, saves, and reloads whichever tab is on.
 */
#include "SamplesPopup.h"

#include <FileRevealer.h>
#include <Palette.h>

namespace
{
    // Sharing one radio group means turning one tab on turns the other off.
    constexpr int tabRadioGroup = 1;
    constexpr int rowsShown = 15;

    // An absent entry is skipped, so deleting a file listed in only one tree still works.
    void removeEntry (juce::ValueTree list, const juce::String& path)
    {
        const auto entry = list.getChildWithName (juce::Identifier (path));

        if (entry.isValid())
            list.removeChild (entry, nullptr);
    }

    void setUpTab (juce::TextButton& tab, const juce::String& text, std::function<void()> action)
    {
        tab.setButtonText (text);
        tab.setRadioGroupId (tabRadioGroup);
        tab.setClickingTogglesState (true);
        tab.getProperties().set ("styleType", "underline");
        tab.onClick = std::move (action);
    }
}

SamplesPopup::SamplesPopup (NewProjectAudioProcessor& processorToUse)
    : sampleChart (processorToUse)
{
    titleLabel.setText ("Samples", juce::dontSendNotification);
    addAndMakeVisible (sampleChart);

    // The chart's default columns are replaced by play, name and length, the ids SampleChart
    // handles.
    sampleChart.removeAllColumns();
    sampleChart.addColumn ({}, SampleChart::playColumnId, 0.04f);
    sampleChart.addColumn ("Sample", SampleChart::nameColumnId, 0.6f);
    sampleChart.addColumn ("Length", SampleChart::lengthColumnId, 0.2f);

    sampleChart.setData (sampleManager->getAllCataloguedSamples());
    sampleChart.rowsPerPage = rowsShown;
    sampleChart.resized();

    sampleChart.onItemMenu = [this] (const SampleInfoItem& item, TableItemButton& button) { showRowMenu (item, button); };

    addAndMakeVisible (allRecordingsButton);
    setUpTab (allRecordingsButton, "ALL RECORDINGS", [this] { showAllRecordings(); });
    // Switched on silently: the list for this tab was already loaded above.
    allRecordingsButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (sessionRecordingsButton);
    setUpTab (sessionRecordingsButton, "SESSION RECORDINGS", [this] { showSessionRecordings(); });
}

SamplesPopup::~SamplesPopup() = default;

juce::Rectangle<int> SamplesPopup::popupBounds (juce::Rectangle<int> window)
{
    // A 1000 by 800 window gives dx 50 and dy 40, so the popup is 900 by 720 at an offset of 50,
    // 40.
    const auto dx = window.getWidth() / 20;
    const auto dy = window.getHeight() / 20;
    return { window.getX() + dx, window.getY() + dy,
             juce::jmax (0, window.getWidth() - 2 * dx), juce::jmax (0, window.getHeight() - 2 * dy) };
}

void SamplesPopup::showAllRecordings()
{
    sampleChart.setData (sampleManager->getAllCataloguedSamples());
}

void SamplesPopup::showSessionRecordings()
{
    sampleChart.setData (sampleManager->getSessionCataloguedSamples());
}

void SamplesPopup::reloadShownList()
{
    // The all-recordings tab decides; when it is off the session tab is the one showing.
    if (allRecordingsButton.getToggleState())
        showAllRecordings();
    else
        showSessionRecordings();
}

void SamplesPopup::resized()
{
    auto r = getLocalBounds();
    createTitleArea (r);
    r.reduce (10, 10);

    // Tabs are at least 30 pixels or a twentieth of the page high, but never taller than the space
    // left.
    const auto tabHeight = juce::jmin (r.getHeight(), juce::jmax (30, getHeight() / 20));
    allRecordingsButton.setBounds (r.getX(), r.getY(), r.getWidth() / 2, tabHeight);
    // The second tab takes the remainder, so an odd width like 801 splits into 400 and 401.
    sessionRecordingsButton.setBounds (r.getX() + r.getWidth() / 2, r.getY(), r.getWidth() - r.getWidth() / 2, tabHeight);

    // The gap shrinks to what remains so the chart's height never goes negative.
    const auto gap = juce::jmin (10, r.getHeight() - tabHeight);
    sampleChart.setBounds (r.getX(), r.getY() + tabHeight + gap, r.getWidth(), r.getHeight() - tabHeight - gap);
}

void SamplesPopup::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

juce::PopupMenu SamplesPopup::createRowMenu (const SampleInfoItem& item, TableItemButton& button)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (palette);

    // The actions hold the clicked file, not the row: the list may change before one is picked.
    const auto file = item.file;
    const juce::Component::SafePointer<SamplesPopup> page (this);
    const juce::Component::SafePointer<TableItemButton> nameButton (&button);

    menu.addItem ("Open File Location", [file] { FileRevealer::reveal (file); });

    menu.addItem ("Rename File", [nameButton, file]
    {
        // The button may since show another row, so it opens the editor only while it still exists
        // and holds the same file.
        if (nameButton != nullptr && nameButton->item.has_value() && nameButton->item->file == file)
            nameButton->showRenameEditor();
    });

    menu.addItem ("Delete File", [page, file]
    {
        if (page != nullptr)
            page->deleteSample (file);
    });

    return menu;
}

void SamplesPopup::showRowMenu (const SampleInfoItem& item, TableItemButton& button)
{
    createRowMenu (item, button).showMenuAsync (getRowMenuOptions());
}

juce::PopupMenu::Options SamplesPopup::getRowMenuOptions() const
{
    // The page height over 20, less a pixel: a 600-pixel page gives items 29 high.
    return SampleChart::menuOptions (getHeight() / 20 - 1);
}

void SamplesPopup::deleteSample (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return;

    // The file goes first and only a plain file is deleted, so a delete that fails loses no
    // entry and nothing else (a folder that took the file's place) is ever removed.
    if (file.exists() && ! (file.existsAsFile() && file.deleteFile()))
    {
        alerts->sendAlert (AlertDispatcher::makeErrorAlert ("Could not delete " + file.getFullPathName() + "."));
        return;
    }

    // A file already gone from disk passes the check above, so its stale entries are still
    // removed.
    removeEntry (sampleManager->currentSession, path);
    removeEntry (sampleManager->dataTree.getChild (0), path);
    sampleManager->save();
    reloadShownList();
}
