#pragma once

#include <juce_core/juce_core.h>

/**
    Where the maker's pages are: the web presences that the about page opens in the default
    browser and the host of the contact and bug-report forms that it shows in its own web views.

    The program's copy comes from the build (fromBuild()); tests make their own. An empty address
    means the build has none: the program then offers no way there.
*/
struct MakerAddresses
{
    juce::String website, chatServer, photoProfile, messageProfile, videoChannel;

    /** Scheme and host (and port) of the forms, with or without a trailing slash. */
    juce::String formsBase;

    /** The contact form: "/internalcontact" on the forms' host; empty without a host. */
    juce::URL getContactForm() const;

    /** The bug-report form: "/internalbugreport" on the forms' host; empty without a host. */
    juce::URL getBugReportForm() const;

    /** The addresses this build was configured with. */
    static MakerAddresses fromBuild();
};
