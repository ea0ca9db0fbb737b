/*
 * Wraps a web view, hosted as a component through NativeViewHost, with the fixed page scripts the
 * browser runs. Each public script method goes through runScript, which evaluates the script
 * asynchronously, prints any error as one line to standard output, and hands a string result to
 * the optional callback. Colours for the injected scroll bar style are turned into CSS text by
 * toCssColour.
 */
#include "KVWebViewer.h"

#include <AssetManager.h>

#include <iostream>

namespace
{
    const char* const stopVideosScript =
        "\n\n    (() => {\n    var videos = document.querySelectorAll('video');\n    videos.forEach(function(video) {\n"
        "        video.pause();\n        video.autoplay = false;\n    });\n\n})();\n";

    const char* const videoTimeScript =
        "\n        (() => {\n            var videoPlayer = document.querySelector('video.html5-main-video');\n"
        "            return videoPlayer ? videoPlayer.currentTime.toString() : 'Video player not found';\n        })();\n    ";

    const char* const faviconScript =
        "\n    (() => {\n        const link = document.querySelector('link[rel~=\"icon\"]');\n"
        "        return link ? link.href : '';\n    })();\n";

    // Each call appends a new style element to the page's head, and the latest appended rule
    // applies.
    std::string makeScrollbarScript (const std::string& thumb, const std::string& hover, const std::string& track)
    {
        return "\n        (function() {\n            var style = document.createElement('style');\n"
               "            style.type = 'text/css';\n            style.innerHTML = `\n"
               "                ::-webkit-scrollbar {\n                    width: 6px; /* width of the entire scrollbar */\n"
               "                }\n                ::-webkit-scrollbar-thumb {\n                    background-color: "
             + thumb
             + "; /* color of the scroll thumb */\n                    border-radius: 8px; /* roundness of the scroll thumb */\n"
               "                }\n                ::-webkit-scrollbar-thumb:hover {\n                    background-color: "
             + hover
             + "; /* color of the scroll thumb when hovered */\n                }\n"
               "                ::-webkit-scrollbar-track {\n                    background-color: "
             + track
             + "; /* color of the scrollbar track */\n                    border-radius: 1px; /* roundness of the scrollbar track */\n"
               "                }\n            `;\n            document.head.appendChild(style);\n        })();\n    ";
    }

    // Errors go to standard output, while ICOLoader writes its failures to standard error.
    void reportScriptError (const std::string& error)
    {
        // One line per failure, whatever line breaks the page's message holds.
        const auto line = juce::String (juce::CharPointer_UTF8 (error.c_str()))
                              .replaceCharacters ("\r\n", "  ");
        std::cout << "JavaScript execution error: " << line << std::endl;
    }
}

KVWebViewer::KVWebViewer()
{
    // The web view's own native view is the one hosted.
    setView (getNativeView());
    // Marked opaque; where no native view covers the area, NativeViewHost paints it black.
    setOpaque (true);
}

KVWebViewer::~KVWebViewer() = default;

void KVWebViewer::changeScrollbarLookAndFeel (juce::Colour thumb, juce::Colour thumbHover, juce::Colour track)
{
    runScript (makeScrollbarScript (toCssColour (thumb), toCssColour (thumbHover), toCssColour (track)), {});
}

void KVWebViewer::stopAllPlayingVideos()
{
    // No callback is given, so only a script error is reported.
    runScript (stopVideosScript, {});
}

void KVWebViewer::getCurrentYouTubeVideoTime (std::function<void (std::string)> onTime)
{
    runScript (videoTimeScript, std::move (onTime));
}

void KVWebViewer::getCurrentPageFavicon (std::function<void (std::string)> onAddress)
{
    runScript (faviconScript, std::move (onAddress));
}

std::string KVWebViewer::toCssColour (juce::Colour colour)
{
    // For example, an alpha of 128 is written as 128 / 255 with six decimals, 0.501961.
    return "rgba(" + std::to_string (colour.getRed()) + ", " + std::to_string (colour.getGreen()) + ", "
         + std::to_string (colour.getBlue()) + ", "
         + juce::String ((float) colour.getAlpha() / 255.0f, 6).toStdString() + ")";
}

juce::String KVWebViewer::getVideoSiteHomePage()
{
    return "https://www." + juce::String (AssetManager::videoSiteDomain);
}

juce::String KVWebViewer::getVideoWatchPageMarker()
{
    return juce::String (AssetManager::videoSiteDomain) + "/watch?v=";
}

void KVWebViewer::runScript (const std::string& script, std::function<void (std::string)> onText)
{
    // On an error the callback is not called. A result that is not a string reaches it as an empty
    // text.
    evaluateJavascript (script, [onText = std::move (onText)] (const std::string& error, const juce::var& result)
    {
        if (! error.empty())
        {
            reportScriptError (error);
            return;
        }

        if (onText != nullptr)
            onText (result.isString() ? result.toString().toStdString() : std::string());
    });
}
