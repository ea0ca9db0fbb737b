/*
 * Exercises the shared Icons resource. Every listed drawable must exist and give a non-empty
 * outline, and chosen points of some outlines must be filled or hollow once the path is filled.
 * The stop and record bounds must be square, and all SharedResourcePointer holders must see one
 * instance. allIcons maps a trace name to a pointer-to-member so that one loop reaches every icon.
 * renderOutline and filledAt turn an outline into pixels and test them at fractions of the image
 * size. The first test also draws every icon onto a contact sheet and writes it as PNG when
 * QV_ARTEFACT_DIR is set.
 */
#include <Icons.h>

#include <gtest/gtest.h>

namespace
{
    struct NamedIcon
    {
        const char* name;
        // Pointer to a unique_ptr member of Icons, applied to the shared instance as
        // (*icons).*member.
        const std::unique_ptr<juce::Drawable> Icons::* member;
    };

    // 32 entries, which exactly fill the 8-column, 4-row contact sheet below.
    const NamedIcon allIcons[] = {
        { "settings", &Icons::settingsIcon },
        { "disc", &Icons::discIcon },
        { "refresh", &Icons::refreshIcon },
        { "play", &Icons::playIcon },
        { "pause", &Icons::pauseIcon },
        { "close", &Icons::closeIcon },
        { "info", &Icons::infoIcon },
        { "soundBars", &Icons::soundBarsIcon },
        { "folder", &Icons::folderIcon },
        { "search", &Icons::searchIcon },
        { "back", &Icons::backIcon },
        { "forward", &Icons::forwardIcon },
        { "backspace", &Icons::backspaceIcon },
        { "sync", &Icons::syncIcon },
        { "save", &Icons::saveIcon },
        { "download", &Icons::downloadIcon },
        { "spinner", &Icons::spinnerIcon },
        { "stop", &Icons::stopIcon },
        { "record", &Icons::recordIcon },
        { "recording", &Icons::recordingIcon },
        { "stopCircle", &Icons::stopCircleIcon },
        { "stopCircleFilled", &Icons::stopCircleFilledIcon },
        { "openLock", &Icons::openLockIcon },
        { "apps", &Icons::appsIcon },
        { "library", &Icons::libraryIcon },
        { "logo", &Icons::logoIcon },
        { "videoSite", &Icons::videoSiteIcon },
        { "musicSite", &Icons::musicSiteIcon },
        { "liveStream", &Icons::liveStreamIcon },
        { "chat", &Icons::chatIcon },
        { "photo", &Icons::photoIcon },
        { "message", &Icons::messageIcon },
    };

    /** The outline as an icon button gets it, fitted into a square of the given side. */
    juce::Image renderOutline (const juce::Drawable& drawable, int side)
    {
        // Cleared to transparent, so every pixel the path does not cover keeps alpha 0.
        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        // Only the outline path is filled, not the drawable itself, so its own fill and stroke
        // settings play no part and only the shape and its holes show.
        const auto path = drawable.getOutlineAsPath();
        g.setColour (juce::Colours::white);
        // The transform keeps the aspect ratio (true) and fits the path's bounds into the square,
        // so the fractions given to filledAt are relative to the fitted shape.
        g.fillPath (path, path.getTransformToScaleToFit (juce::Rectangle<float> ((float) side, (float) side), true));
        return image;
    }

    bool filledAt (const juce::Image& image, float fx, float fy)
    {
        // Fractions become pixels by truncation; for example, 0.5 on a 200-pixel image is pixel
        // 100. Alpha above 200 counts as filled, so faint antialiased edges count as empty.
        return image.getPixelAt ((int) (fx * (float) image.getWidth()), (int) (fy * (float) image.getHeight())).getAlpha() > 200;
    }
}

TEST (Icons, EveryDocumentParsesToANonEmptyOutline)
{
    juce::SharedResourcePointer<Icons> icons;
    const auto sheetColumns = 8;
    // Cells are 72 pixels wide, and each 64-pixel render sits with a 4-pixel margin at column
    // index % 8 and row index / 8; icon 9, for example, lands at (76, 76).
    juce::Image sheet (juce::Image::RGB, sheetColumns * 72, 4 * 72, true);
    juce::Graphics g (sheet);
    int index = 0;

    for (const auto& icon : allIcons)
    {
        SCOPED_TRACE (icon.name);
        const auto& drawable = (*icons).*(icon.member);
        // ASSERT ends the test at the first missing drawable, because the lines after it
        // dereference it.
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getOutlineAsPath().isEmpty());

        g.drawImageAt (renderOutline (*drawable, 64), (index % sheetColumns) * 72 + 4, (index / sheetColumns) * 72 + 4);
        ++index;
    }

    // blankImage must be 50 × 50 and transparent at its centre.
    EXPECT_EQ (icons->blankImage.getWidth(), 50);
    EXPECT_EQ (icons->blankImage.getHeight(), 50);
    EXPECT_EQ (icons->blankImage.getPixelAt (25, 25).getAlpha(), 0);

    // A contact sheet of all icons, kept for people to look at.
    if (const auto* folder = std::getenv ("QV_ARTEFACT_DIR"))
    {
        juce::File file (juce::File (folder).getChildFile ("icons.png"));
        file.getParentDirectory().createDirectory();
        // Any old sheet is deleted first, because FileOutputStream would otherwise append to the
        // existing content.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (sheet, out);
    }
}

TEST (Icons, HolesAndShapesSurviveTheOutline)
{
    juce::SharedResourcePointer<Icons> icons;

    struct Probe
    {
        const std::unique_ptr<juce::Drawable> Icons::* member;
        float x, y;
        bool filled;
        const char* what;
    };
    // Points are fractions of a 200-pixel render. The disc probes step outwards from the centre
    // along the vertical axis, at heights 0.5, 0.37, 0.27, 0.15 and 0.03, alternating between
    // filled and hollow.
    const Probe probes[] = {
        { &Icons::discIcon, 0.5f, 0.5f, true, "disc centre dot" },
        { &Icons::discIcon, 0.5f, 0.5f - 0.13f, false, "disc hole between dot and inner ring" },
        { &Icons::discIcon, 0.5f, 0.5f - 0.23f, true, "disc inner ring" },
        { &Icons::discIcon, 0.5f, 0.5f - 0.35f, false, "disc gap between the rings" },
        { &Icons::discIcon, 0.5f, 0.03f, true, "disc outer ring" },
        { &Icons::stopIcon, 0.02f, 0.02f, true, "stop square's corner" },
        { &Icons::stopIcon, 0.98f, 0.98f, true, "stop square's other corner" },
        { &Icons::recordIcon, 0.5f, 0.5f, true, "record centre" },
        { &Icons::recordIcon, 0.05f, 0.05f, false, "record circle leaves its corners" },
        { &Icons::recordingIcon, 0.5f, 0.5f, true, "recording dot" },
        { &Icons::recordingIcon, 0.5f, 0.2f, false, "recording gap inside the ring" },
        { &Icons::stopCircleFilledIcon, 0.5f, 0.5f, false, "filled stop circle's square is cut out" },
        { &Icons::pauseIcon, 0.5f, 0.5f, false, "pause gap between the bars" },
        { &Icons::infoIcon, 0.5f, 0.3f, false, "info dot is cut out" },
        { &Icons::videoSiteIcon, 0.5f, 0.5f, false, "video logo's play mark is cut out" },
        { &Icons::searchIcon, 0.4f, 0.4f, false, "search lens is hollow" },
    };

    for (const auto& probe : probes)
    {
        SCOPED_TRACE (probe.what);
        // Each probe renders its icon afresh at 200 pixels; the trace names the feature whose hole
        // or fill was lost.
        EXPECT_EQ (filledAt (renderOutline (*((*icons).*(probe.member)), 200), probe.x, probe.y), probe.filled);
    }
}

TEST (Icons, StopIsASquareAndRecordACircle)
{
    juce::SharedResourcePointer<Icons> icons;

    const auto stop = icons->stopIcon->getOutlineAsPath().getBounds();
    // Stop must be exactly square, while record is allowed half a unit of difference between its
    // width and height.
    EXPECT_FLOAT_EQ (stop.getWidth(), stop.getHeight());

    const auto record = icons->recordIcon->getOutlineAsPath().getBounds();
    EXPECT_NEAR (record.getWidth(), record.getHeight(), 0.5f);
}

TEST (Icons, HoldersShareOneSetThatLivesWhileAnyHolderDoes)
{
    // The first holder lives on the heap, so it can be released while the second one still exists.
    auto first = std::make_unique<juce::SharedResourcePointer<Icons>>();
    const Icons* shared = &first->get();

    juce::SharedResourcePointer<Icons> second;
    EXPECT_EQ (&second.get(), shared);

    first.reset();
    // After the first holder is gone the count drops to 1, and the shared set, drawables included,
    // is still alive.
    EXPECT_EQ (second.getReferenceCount(), 1);
    EXPECT_NE (second->stopIcon, nullptr);
}
