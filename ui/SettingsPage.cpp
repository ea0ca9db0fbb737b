/*
 * Builds a scrollable settings popup whose rows pair a label with a control that writes straight
 * into the shared settings, which are saved when the close button is clicked. addRow records each
 * label and control in settingRows; once all rows exist, one divider per row is made, and resized
 * lays rows, gaps and dividers top down inside rowGroup, which the viewport scrolls vertically.
 */
#include "SettingsPage.h"

#include <FontScale.h>
#include <Fonts.h>
#include <Palette.h>

namespace
{
    const juce::Identifier defaultSaveLocation ("defaultSaveLocation");
    const juce::Identifier stopPlaybackOnRecordStop ("stopPlaybackOnRecordStop");
    const juce::Identifier distractWarning ("distractWarning");

    // A generous starting height for rowGroup that bounds how far resized may lay rows out before
    // the group is shrunk to fit.
    constexpr int groupStartHeight = 10000;
}

SettingsPage::SettingsPage (SingleFileSelectingComponent::ChooserLauncher folderChooser)
    : saveLocationRow (std::move (folderChooser))
{
    // Runs before any row or divider exists; the call at the end repeats it so the dividers made
    // since get their colour.
    lookAndFeelChanged();

    pageTitle.setText ("SETTINGS", juce::dontSendNotification);
    addAndMakeVisible (pageTitle);

    pageCloseButton.onClick = [this]
    {
        settings->save();
        closePage();
    };
    addAndMakeVisible (pageCloseButton);

    rowGroup.setText ({});
    rowGroup.setColour (juce::GroupComponent::outlineColourId, juce::Colours::transparentBlack);

    saveLocationRow.mode = 1;
    addRow (saveLocationLabel, "Default Sample Save Location", saveLocationRow);
    saveLocationRow.setSelectedFile (juce::File (settings->getProperty (SettingsManager::settingsSection, defaultSaveLocation).toString()));
    saveLocationRow.onFileChanged = [this]
    {
        settings->setProperty (SettingsManager::settingsSection, defaultSaveLocation,
                               saveLocationRow.getSelectedFile().getFullPathName());
    };

    addToggleRow (stopPlaybackLabel, "Try To Stop Web Playback On Recording Stop", stopPlaybackToggle, stopPlaybackOnRecordStop);
    addToggleRow (distractWarningLabel, "Distracted Warning", distractWarningToggle, distractWarning);

    addAndMakeVisible (viewport);
    addAndMakeVisible (rowGroup);
    viewport.setViewedComponent (&rowGroup, false);
    viewport.setScrollBarsShown (true, false);

    // One divider per row, so the rows must all be added before this loop.
    for (size_t i = 0; i < settingRows.size(); ++i)
        rowGroup.addAndMakeVisible (rowDividers.add (std::make_unique<Divider>()));

    lookAndFeelChanged();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::addRow (juce::Label& label, const juce::String& text, juce::Component& control)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Fonts::SupermolotMedium());
    label.setMinimumHorizontalScale (1.0f);
    label.setLookAndFeel (palette);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));

    rowGroup.addAndMakeVisible (label);
    rowGroup.addAndMakeVisible (control);
    // Only pointers are kept, so each label and control must live as long as the page.
    settingRows.emplace_back (&label, &control);
}

void SettingsPage::addToggleRow (juce::Label& label, const juce::String& text, KVToggleButton& toggle, const juce::Identifier& key)
{
    addRow (label, text, toggle);
    // A setting never stored reads as a void var, which converts to false.
    toggle.setToggleState ((bool) settings->getProperty (SettingsManager::settingsSection, key), juce::dontSendNotification);
    toggle.setClickingTogglesState (true);
    // The toggle is captured by reference and writes its new state on each click.
    toggle.onClick = [this, &toggle, key]
    {
        settings->setProperty (SettingsManager::settingsSection, key, toggle.getToggleState());
    };
}

juce::Rectangle<int> SettingsPage::getPopupBounds (juce::Rectangle<int> window)
{
    const auto w = window.getWidth(), h = window.getHeight();
    return { window.getX() + w / 20, window.getY() + h / 20,
             juce::jmax (0, w - 2 * (w / 20)), juce::jmax (0, h - 2 * (h / 20)) };
}

void SettingsPage::open (EditorPageBase& popups)
{
    popups.createPopupPage<SettingsPage> (popupName, getPopupBounds);
}

void SettingsPage::lookAndFeelChanged()
{
    PopupPage::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    for (auto* divider : rowDividers)
        divider->setColour (Divider::backgroundColourId, palette->textColour.withAlpha ((juce::uint8) 0x26));
}

void SettingsPage::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void SettingsPage::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Worked for a 1200 by 900 page: margins 20 and 15, inner area 1160 by 870, title height
    // max(50, 75) = 75, and the close button a 75 square at x 1105.
    const auto mx = w / 60, my = h / 60;
    const auto iw = juce::jmax (0, w - 2 * mx), ih = juce::jmax (0, h - 2 * my);
    const auto th = juce::jmin (ih, juce::jmax (50, h / 12));
    const auto s = juce::jmin (iw, th);

    pageCloseButton.setBounds (mx + iw - s, my, s, th);

    pageTitle.setBorderSize ({});
    pageTitle.setBounds (mx, my, juce::jmax (0, iw - s), th);
    FontScale::scale (pageTitle, 0.8);

    viewport.setBounds (mx, my + th, iw, juce::jmax (0, ih - th));
    rowGroup.setBounds (mx, my + th, iw, groupStartHeight);

    // Each row gets a sixth of the height under the title, 132 in that example; the label takes
    // the first quarter, 290 wide less padding, and the control the rest inset by a fifteenth, 58.
    const auto rh = juce::jmax (0, (ih - th) / 6);
    const auto p = w / 60;
    const auto gw = iw;
    auto y = 0, free = groupStartHeight;

    for (size_t i = 0; i < settingRows.size(); ++i)
    {
        auto [label, control] = settingRows[i];

        // free counts what remains of groupStartHeight; once it runs out, rows, gaps and dividers
        // get zero height.
        const auto r = juce::jmin (free, rh);
        free -= r;

        const auto lc = gw / 4;
        label->setBounds (p, y, juce::jmax (0, lc - 2 * p), r);

        const auto rest = gw - lc;
        const auto g = rest / 15;
        control->setBounds (lc + g, y + p, juce::jmax (0, rest - 2 * g), juce::jmax (0, r - 2 * p));

        y += r;
        const auto gap = juce::jmin (free, p);
        // In the example each row starts 154 below the last: 132 for the row, 20 of gap and a
        // 2-pixel divider.
        y += gap;
        free -= gap;

        const auto d = juce::jmin (free, 2);
        rowDividers[(int) i]->setBounds (p, y, juce::jmax (0, gw - 2 * p), d);
        y += d;
        free -= d;
    }

    // Shrunk to the height actually used so the viewport scrolls no further than the last divider.
    rowGroup.setSize (rowGroup.getWidth(), y);

    // Label fonts are scaled only once every label has its final bounds.
    for (auto* child : rowGroup.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            FontScale::scale (*label, 0.18);
}
