/*
 * Builds the bookmark side bar from the bookmarks section of the shared settings tree, making one
 * FaviconButton per child and loading its icon from the stored file. The bar listens to its own
 * fixed buttons, to every bookmark button's clicks, and to mouse events on those buttons, so
 * mouseDown, mouseDrag and mouseUp can move a bookmark by dragging it. The press state
 * (pressedButton, pressedIndex, pressedBounds, pressPosition, dropIndex, dragging) is shared by
 * those handlers and by paint, which draws the drop line. forgetPress must clear that state before
 * any button it points at is deleted, and every path that deletes buttons calls it first.
 */
#include "FavoritesBar.h"
#include "ICOLoader.h"
#include "PngDecoder.h"

#include <AssetManager.h>
#include <QuorvantelVersion.h>
#include <FontScale.h>
#include <Palette.h>

FavoritesBar::FavoritesBar()
{
    aboutButton.icon.setPath (icons->logoIcon->getOutlineAsPath());
    samplesButton.icon.setPath (icons->discIcon->getOutlineAsPath());
    samplesButton.setTooltip ("My Samples");

    // Both icon buttons get white for the same two palette colour ids.
    for (auto* button : { &aboutButton, &samplesButton })
    {
        button->setColour (paletteColour3Id, juce::Colours::white);
        button->setColour (paletteColour9Id, juce::Colours::white);
    }

    versionLabel.setJustificationType (juce::Justification::centred);

    for (auto* child : std::initializer_list<juce::Component*> { &aboutButton, &topDivider, &addBookmarkButton,
                                                                 &samplesButton, &versionLabel, &rightDivider })
        addAndMakeVisible (child);

    addBookmarkButton.addListener (this);
    aboutButton.addListener (this);
    samplesButton.addListener (this);

    versionLabel.setText (Quorvantel::versionString, juce::dontSendNotification);

    // The buttons are built directly here, and the listener is added only afterwards, so the first
    // build does not depend on a tree change.
    setupFavButtons();
    settings->dataTree.addListener (this);
}

FavoritesBar::~FavoritesBar()
{
    // The listener goes first, so no rebuild can start during teardown; the press pointers are
    // then cleared before the buttons are deleted.
    settings->dataTree.removeListener (this);
    forgetPress();

    while (! favButtons.isEmpty())
        favButtons.removeLast();
}

juce::ValueTree FavoritesBar::getBookmarks() const
{
    return settings->dataTree.getChild (SettingsManager::bookmarksSection);
}

juce::Image FavoritesBar::loadIcon (const juce::File& file) const
{
    // An empty path or a missing file gives a null image; the button then has no icon picture.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return {};

    const auto extension = file.getFileExtension();

    // The comparison is case-sensitive, so ".ICO" or ".PNG" falls through to the last branch.
    if (extension == ".ico")
        return ICOLoader::loadICO (file);

    // Icon files are downloads: PNG goes through the decoder that survives corrupt data.
    if (extension == ".png")
        return PngDecoder::loadFile (file, ICOLoader::maxIconSide);

    // Any other extension, or none, shows the asset's notFoundIcon.png, capped at the same side
    // length.
    return PngDecoder::loadFile (AssetManager::getAssetsLocation().getChildFile ("notFoundIcon.png"), ICOLoader::maxIconSide);
}

// Clears every press and drag field except pressPosition; dropIndex -1 also stops paint from
// drawing a drop line.
void FavoritesBar::forgetPress()
{
    dragging = false;
    pressedButton = nullptr;
    pressedIndex = -1;
    pressedBounds = {};
    dropIndex = -1;
}

void FavoritesBar::setupFavButtons()
{
    // The buttons go, so must every pointer to one.
    forgetPress();

    while (! favButtons.isEmpty())
        favButtons.removeLast();

    // Children are read in tree order, so button i matches bookmark child i, which mouseUp relies
    // on when it moves both by the same indices.
    for (const auto& bookmark : getBookmarks())
    {
        const auto url = bookmark.getProperty ("url").toString();
        const auto iconPath = bookmark.getProperty ("iconFile").toString();
        const auto uuid = bookmark.getProperty ("uuid").toString();
        // A relative or empty path becomes a default File, which loadIcon turns into a null image.
        const auto iconFile = juce::File::isAbsolutePath (iconPath) ? juce::File (iconPath) : juce::File();

        auto* button = favButtons.add (std::make_unique<FaviconButton> (url, uuid, iconFile, loadIcon (iconFile)));
        button->addListener (this);
        // Presses on a button reach this bar's mouse handlers relative to the button, which is why
        // mouseDown converts them to bar coordinates.
        button->addMouseListener (this, false);
        addAndMakeVisible (button);
        button->onRightClick = [this] (const juce::String& clickedUuid) { showRemoveMenu (clickedUuid); };
    }

    resized();
}

void FavoritesBar::showRemoveMenu (const juce::String& uuid)
{
    juce::PopupMenu menu;
    // The menu is drawn with the cached palette.
    menu.setLookAndFeel (palette);

    // The item keeps its own copy of the uuid: the buttons may be rebuilt while the menu is open.
    menu.addItem ("Remove Bookmark", [safeThis = juce::Component::SafePointer<FavoritesBar> (this), uuid]
    {
        // If the bar is deleted before the item is chosen, the SafePointer is null and nothing is
        // removed.
        if (safeThis != nullptr)
            safeThis->removeBookmark (uuid);
    });

    menu.showMenuAsync ({});
}

void FavoritesBar::removeBookmark (const juce::String& uuid)
{
    auto bookmarks = getBookmarks();
    // The bookmark is looked up as a child whose type is the uuid; an empty uuid looks nothing up.
    const auto child = uuid.isNotEmpty() ? bookmarks.getChildWithName (uuid) : juce::ValueTree();

    if (child.isValid())
        bookmarks.removeChild (child, nullptr);

    // The settings are saved even when no child matched.
    settings->save();

    for (int i = 0; i < favButtons.size(); ++i)
    {
        // Only the first button with this uuid is removed. The tree removal triggers no rebuild,
        // because only child additions are handled.
        if (favButtons[i]->getUuid() == uuid)
        {
            // The press state is cleared before the button is deleted, so pressedButton never
            // points at a deleted button.
            if (favButtons[i] == pressedButton)
                forgetPress();

            favButtons.remove (i);
            break;
        }
    }

    resized();
}

void FavoritesBar::buttonClicked (juce::Button* button)
{
    // Unset callbacks are skipped.
    const auto call = [] (const std::function<void()>& f) { if (f != nullptr) f(); };

    if (button == &addBookmarkButton)
    {
        call (onAddBookmarkClicked);
        return;
    }
    if (button == &aboutButton)
    {
        call (onAboutClicked);
        return;
    }
    if (button == &samplesButton)
    {
        call (onSamplesClicked);
        return;
    }

    // Only bookmark buttons remain here. mouseDrag sets their "supress" flag, and the first click
    // after a drag clears it and is swallowed.
    if (auto* fav = dynamic_cast<FaviconButton*> (button))
    {
        // The click that ends a drag is not a click on the bookmark.
        if ((bool) fav->getProperties()["supress"])
        {
            fav->getProperties().set ("supress", false);
            return;
        }

        if (onBookmarkClicked != nullptr)
            onBookmarkClicked (fav->getUrl());
    }
}

void FavoritesBar::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    // Any press under way is dropped with the old buttons.
    setupFavButtons();
}

//==============================================================================
void FavoritesBar::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press outside every bookmark leaves pressedButton null, and the drag and
    // release that follow do nothing.
    forgetPress();

    const auto inBar = e.getEventRelativeTo (this).getPosition();

    for (int i = 0; i < favButtons.size(); ++i)
    {
        auto* button = favButtons[i];

        if (button->getBounds().contains (inBar))
        {
            pressedButton = button;
            pressedIndex = i;
            pressedBounds = button->getBounds().toFloat();
            // Stored in top-level coordinates, because the button itself moves during the drag and
            // positions relative to it would shift.
            pressPosition = e.getEventRelativeTo (getTopLevelComponent()).getPosition();
            dragger.startDraggingComponent (button, e.getEventRelativeTo (button));
            break;
        }
    }
}

void FavoritesBar::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedButton == nullptr)
        return;

    dragging = true;
    dragger.dragComponent (pressedButton, e.getEventRelativeTo (pressedButton), nullptr);
    pressedButton->getProperties().set ("supress", true);

    const auto pointerY = (float) e.getEventRelativeTo (getTopLevelComponent()).getPosition().y;
    const auto height = pressedBounds.getHeight();
    // The offset is counted in whole button heights, truncated toward zero. With height 30, a
    // press at y 100 and the pointer at 165 give 65 / 30, that is 2 steps down. The pointer at 80
    // gives -0.66, that is 0 steps, so a full height is needed either way.
    const auto steps = height > 0.0f ? (int) ((pointerY - (float) pressPosition.y) / height) : 0;
    // For example, pressedIndex 1 plus 2 steps with 3 buttons is clamped to slot 2; with no
    // buttons the slot is 0.
    const auto drop = juce::jlimit (0, juce::jmax (favButtons.size() - 1, 0), pressedIndex + steps);

    // Repaints only when the slot changes.
    if (drop != dropIndex)
    {
        dropIndex = drop;
        repaint();
    }
}

void FavoritesBar::mouseUp (const juce::MouseEvent&)
{
    // A press without a drag keeps its state for the click handler; the next mouseDown clears it.
    if (pressedButton == nullptr || ! dragging)
        return;

    const auto from = pressedIndex;
    const auto to = dropIndex;
    // Cleared before moving, so the repaint below draws no drop line.
    forgetPress();

    // The buttons and the tree children are moved by the same indices to keep them in step, and
    // each move is bounds-checked against its own list.
    if (from != to && juce::isPositiveAndBelow (from, favButtons.size()))
        favButtons.move (from, to);

    auto bookmarks = getBookmarks();

    if (from != to && juce::isPositiveAndBelow (from, bookmarks.getNumChildren()))
        bookmarks.moveChild (from, to, nullptr);

    // resized then puts the dragged button, which the dragger moved, back into its slot.
    settings->save();
    resized();
    repaint();
}

//==============================================================================
void FavoritesBar::lookAndFeelChanged()
{
    // A look and feel that is not a Palette leaves palette null: the colours are left as they were
    // and paint draws nothing.
    palette = dynamic_cast<Palette*> (&getLookAndFeel());

    if (palette == nullptr)
        return;

    topDivider.setColour (Divider::backgroundColourId, palette->textColour.withAlpha ((juce::uint8) 0x33));
    rightDivider.setColour (Divider::backgroundColourId, palette->textColour.withAlpha ((juce::uint8) 0x26));
    addBookmarkButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    versionLabel.setColour (juce::Label::textColourId, palette->textColour.withAlpha ((juce::uint8) 0x66));
    versionLabel.setFont (palette->mainFont);
    aboutButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    aboutButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    resized();
}

// Stacks the bar from the top down, with the version label and the samples button kept at the
// bottom. For example, with w 40, h 300 and three bookmarks: version at 280, about 0 to 40,
// samples at 240, divider at y 40, bookmarks at 46, 86 and 126, and the "+" button at 166, 40
// high.
void FavoritesBar::resized()
{
    const auto w = getWidth(), h = getHeight();

    const auto v = juce::jmin (h, 20);
    versionLabel.setBounds (0, h - v, w, v);
    FontScale::scale (versionLabel, 0.8);
    auto rem = h - v;

    const auto a = juce::jmin (w, rem);
    aboutButton.setBounds (0, 0, w, a);
    rem -= a;

    const auto s = juce::jmin (w, rem);
    rem -= s;
    samplesButton.setBounds (0, a + rem, w, s);

    // rem never goes negative here, so t is 1 while space remains and 0 otherwise.
    const auto t = rem > 0 ? 1 : rem;
    rem -= t;
    topDivider.setBounds (w / 10, a, juce::jmax (w - 2 * (w / 10), 0), juce::jmax (t, 0));

    const auto gap = juce::jmin (5, rem);
    rem -= gap;
    auto y = a + t + gap;

    for (auto* button : favButtons)
    {
        // Bookmarks that no longer fit get height 0.
        const auto bh = juce::jmax (juce::jmin (w, rem), 0);
        button->setBounds (0, y, w, bh);
        y += bh;
        rem -= bh;
    }

    const auto plusHeight = juce::jmax (juce::jmin (w, rem), 0);
    addBookmarkButton.setBounds (0, y, w, plusHeight);

    // For example, a 40-pixel "+" button gets a 32-pixel font.
    if (palette != nullptr)
        addBookmarkButton.font = palette->mainFont.withHeight ((float) plusHeight / 1.25f);

    // A 1-pixel line at the right edge, inset 7 pixels at the top and the bottom.
    if (w > 0)
        rightDivider.setBounds (w - 1, 7, 1, juce::jmax (h - 14, 0));
}

void FavoritesBar::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.fillAll (palette->darkControlColour);

    if (! juce::isPositiveAndBelow (dropIndex, favButtons.size()))
        return;

    auto* target = favButtons[dropIndex];
    // The dragged button has left its slot, so the slot recorded at the press is used instead.
    const auto bounds = target == pressedButton ? pressedBounds : target->getBounds().toFloat();
    // A drop below the pressed slot marks the target's bottom edge, and any other drop marks its
    // top; the 2-pixel line is centred on that edge.
    const auto lineY = dropIndex > pressedIndex ? bounds.getBottom() : bounds.getY();

    g.setColour (juce::Colours::white);
    g.fillRect (bounds.getX(), lineY - 1.0f, bounds.getWidth(), 2.0f);
}
