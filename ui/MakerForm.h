#pragma once

#include "KVWebViewer.h"

class Palette;

/** What the contact and bug-report pages do alike with their web views: show one of the maker's
    forms, and style the page's scroll bars in the palette's colours. */
class MakerForm
{
public:
    /** Loads the form; without an address (the build has no host for the forms) shows a short
        local page saying that this form is not available. */
    static void show (KVWebViewer&, const juce::URL& form, const juce::String& formName);

    /** Thumb in the accent colour (brightened by 0.4 while hovered) on a track in the background
        colour. Pages call it again after every load: a new page has lost the style. */
    static void styleScrollbars (KVWebViewer&, const Palette&);

    /** The local page shown in place of a form without an address. */
    static juce::String getUnavailablePage (const juce::String& formName);
};
