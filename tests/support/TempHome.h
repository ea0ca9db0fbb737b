#pragma once

#include <juce_core/juce_core.h>

/*  A fresh, empty HOME folder for the lifetime of a test. Everything the programs keep under the
    user's folders (stores, settings, documents) then lands in it and goes with it. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    juce::File getFolder() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};
