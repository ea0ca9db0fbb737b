#pragma once

#include "DesktopAppInfo.h"
#include "Page.h"
#include "PlaybackVisualizer.h"

/** Shown in the browser's place while a desktop application is the capture target: the caption
    "Now Listening to : ", the application's icon and name, and below them a live picture of the
    captured sound. */
class AppRecordingPage : public Page
{
public:
    explicit AppRecordingPage (NewProjectAudioProcessor&);
    ~AppRecordingPage() override;

    /** Shows this application; its icon is drawn at the next repaint. */
    void setCurrentApp (const DesktopAppInfo&);

    void lookAndFeelChanged() override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const DesktopAppInfo& getCurrentApp() const noexcept { return currentApp; }
    juce::Rectangle<int> getIconBounds() const noexcept { return iconBounds; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    PlaybackVisualizer& getVisualizer() noexcept { return visualizer; }
    juce::Label& getNowListeningLabel() noexcept { return nowListeningLabel; }
    juce::Label& getAppNameLabel() noexcept { return appNameLabel; }

    /** The panel behind the caption, icon and name. */
    static constexpr juce::uint32 panelColour = 0xff212121;

private:
    PlaybackVisualizer visualizer;
    juce::Label nowListeningLabel { {}, "Now Listening to : " };
    juce::Label appNameLabel;
    juce::Rectangle<int> iconBounds, panelBounds;
    DesktopAppInfo currentApp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppRecordingPage)
};
