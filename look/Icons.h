#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The shared set of pictograms, built once from the embedded single-colour SVG documents.

    Hold it through juce::SharedResourcePointer<Icons>; it lives while any holder does. Users take
    an icon's outline with getOutlineAsPath() and give it to an icon button, whose look-and-feel
    colours it; nobody draws or changes these drawables directly.
*/
class Icons
{
public:
    Icons();

    const std::unique_ptr<juce::Drawable>
        settingsIcon, discIcon, refreshIcon, playIcon, pauseIcon, closeIcon, infoIcon, soundBarsIcon,
        folderIcon, searchIcon, backIcon, forwardIcon, backspaceIcon, syncIcon, saveIcon, downloadIcon,
        spinnerIcon, stopIcon, recordIcon, recordingIcon, stopCircleIcon, stopCircleFilledIcon,
        openLockIcon, appsIcon, libraryIcon, logoIcon, videoSiteIcon, musicSiteIcon, liveStreamIcon,
        chatIcon, photoIcon, messageIcon;

    const juce::Image blankImage;

    /** The spinner's document, for components that need a drawable of their own. */
    static std::unique_ptr<juce::Drawable> createSpinnerDrawable();

private:
    JUCE_DECLARE_NON_COPYABLE (Icons)
};
