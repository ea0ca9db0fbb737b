/*
 * Builds every shared pictogram once from the SVG data embedded in IconData, together with a
 * transparent 50 by 50 ARGB image. It can also make a fresh spinner on request.
 */
#include "Icons.h"

#include <IconData.h>

// Pastes the icon's name into the embedded data's symbols: QV_ICON (play) parses
// IconData::play_svg, which is IconData::play_svgSize bytes long.
#define QV_ICON(name) juce::Drawable::createFromImageData (IconData::name##_svg, (size_t) IconData::name##_svgSize)

// clang-format off
Icons::Icons()
    : settingsIcon         (QV_ICON (settings)),
      discIcon             (QV_ICON (disc)),
      refreshIcon          (QV_ICON (refresh)),
      playIcon             (QV_ICON (play)),
      pauseIcon            (QV_ICON (pause)),
      closeIcon            (QV_ICON (close)),
      infoIcon             (QV_ICON (info)),
      soundBarsIcon        (QV_ICON (soundBars)),
      folderIcon           (QV_ICON (folder)),
      searchIcon           (QV_ICON (search)),
      backIcon             (QV_ICON (back)),
      forwardIcon          (QV_ICON (forward)),
      backspaceIcon        (QV_ICON (backspace)),
      syncIcon             (QV_ICON (sync)),
      saveIcon             (QV_ICON (save)),
      downloadIcon         (QV_ICON (download)),
      spinnerIcon          (QV_ICON (spinner)),
      stopIcon             (QV_ICON (stop)),
      recordIcon           (QV_ICON (record)),
      recordingIcon        (QV_ICON (recording)),
      stopCircleIcon       (QV_ICON (stopCircle)),
      stopCircleFilledIcon (QV_ICON (stopCircleFilled)),
      openLockIcon         (QV_ICON (openLock)),
      appsIcon             (QV_ICON (apps)),
      libraryIcon          (QV_ICON (library)),
      logoIcon             (QV_ICON (logo)),
      videoSiteIcon        (QV_ICON (videoSite)),
      musicSiteIcon        (QV_ICON (musicSite)),
      liveStreamIcon       (QV_ICON (liveStream)),
      chatIcon             (QV_ICON (chat)),
      photoIcon            (QV_ICON (photo)),
      messageIcon          (QV_ICON (message)),
      blankImage           (juce::Image::ARGB, 50, 50, true)
{
}
// clang-format on

std::unique_ptr<juce::Drawable> Icons::createSpinnerDrawable()
{
    // Each call parses the spinner's data again, so the caller gets a drawable of its own, apart
    // from the shared spinnerIcon, that it may change or transform.
    return QV_ICON (spinner);
}

#undef QV_ICON
