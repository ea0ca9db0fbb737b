#pragma once

#include "NativeViewHost.h"
#include "WebView.h"

/** The browser as a JUCE component: a web view hosted in the window, plus the page scripts
    that the main window and the contact and bug-report pages run.

    The native view is drawn above every JUCE component in its area, so owners hide this
    component while something is shown over it.
*/
class KVWebViewer : public choc::ui::WebView,
                    public NativeViewHost
{
public:
    KVWebViewer();
    ~KVWebViewer() override;

    /** Styles the page's scroll bars: thumb, thumb while hovered, and track colours. */
    void changeScrollbarLookAndFeel (juce::Colour thumb, juce::Colour thumbHover, juce::Colour track);

    /** Pauses every video of the page and turns its autoplay off. */
    void stopAllPlayingVideos();

    /** Passes the video site player's position in seconds, as text, or "Video player not found". */
    void getCurrentYouTubeVideoTime (std::function<void (std::string)> onTime);

    /** Passes the absolute address of the page's first icon link, or an empty text. */
    void getCurrentPageFavicon (std::function<void (std::string)> onAddress);

    /** The CSS text of a colour: "rgba(r, g, b, alpha)" with alpha in six decimals. */
    static std::string toCssColour (juce::Colour);

    /** The video site's home page, where the browser starts and goes back to. */
    static juce::String getVideoSiteHomePage();

    /** The text that marks one of the video site's watch pages in an address. */
    static juce::String getVideoWatchPageMarker();

private:
    void runScript (const std::string& script, std::function<void (std::string)> onText);

    JUCE_DECLARE_NON_COPYABLE (KVWebViewer)
};
