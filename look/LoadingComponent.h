#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Palette;

/** A spinner that turns while something loads. It is blank until start() and whenever its
    timer is stopped; a restarted spinner continues from the step where it stopped. */
class LoadingComponent : public juce::Component,
                         public juce::Timer
{
public:
    LoadingComponent();
    ~LoadingComponent() override;

    virtual void start();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    int getFrame() const noexcept { return frame; }

    static constexpr int stepIntervalMs = 33;
    static constexpr int lastFrame = 30;

private:
    int frame = 0;
    Palette* palette = nullptr;
    std::unique_ptr<juce::Drawable> spinnerDrawable;
    juce::DrawablePath spinnerShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingComponent)
};
