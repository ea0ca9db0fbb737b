#pragma once

#include <EditorPageBase.h>
#include <ModernLNF.h>

/*  A main window for popup tests: its popup stack, on the theme, which it makes the default
    look-and-feel while it lives (as the real window does). The theme is made before the window's
    popups and goes after them. */
namespace ThemedWindowParts
{
    struct Theme
    {
        ModernLNF lnf;
    };
}

struct ThemedWindow : public ThemedWindowParts::Theme,
                      public juce::Component,
                      public EditorPageBase
{
    ThemedWindow (int width, int height) : EditorPageBase (this)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
        setSize (width, height);
    }

    ~ThemedWindow() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Opens a popup of class T through the stack; the newest popup. */
    template <typename T, typename... Args>
    T* open (const juce::String& name, BoundsFunction bounds, Args&&... args)
    {
        createPopupPage<T> (name, std::move (bounds), std::forward<Args> (args)...);
        return dynamic_cast<T*> (getPopupPage (getNumPopupPages() - 1));
    }
};
