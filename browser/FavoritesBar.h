#pragma once

#include "FaviconButton.h"

#include <Divider.h>
#include <IconButton.h>
#include <Icons.h>
#include <KVTextButton.h>
#include <SettingsManager.h>

class Palette;

/** The bookmark side bar: the about button, one FaviconButton per stored bookmark, a "+" button,
    the samples button and the version text, from top to bottom.

    A bookmark click calls onBookmarkClicked; dragging a bookmark moves it in the list (and in
    the store); a right click offers to remove it. The buttons are rebuilt whenever a child is
    added anywhere in the settings tree, so new bookmarks show at once. Message thread only.
*/
class FavoritesBar : public juce::Component,
                     private juce::Button::Listener,
                     private juce::ValueTree::Listener
{
public:
    FavoritesBar();
    ~FavoritesBar() override;

    std::function<void (const juce::String& url)> onBookmarkClicked;
    std::function<void()> onAddBookmarkClicked, onAboutClicked, onSamplesClicked;

    /** Deletes the bookmark buttons and builds them anew from the stored bookmarks. Any press
        or drag under way is forgotten with the buttons. */
    void setupFavButtons();

    /** What the remove menu's item does: removes the bookmark from the store (and saves) and
        its button from the bar. */
    void removeBookmark (const juce::String& uuid);

    /** The bookmark buttons, in bookmark order. */
    const juce::OwnedArray<FaviconButton>& getFavButtons() const noexcept { return favButtons; }

    /** The slot a dragged bookmark would drop into, -1 when no drag is under way. */
    int getDropIndex() const noexcept { return dropIndex; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void buttonClicked (juce::Button*) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;

    juce::ValueTree getBookmarks() const;
    juce::Image loadIcon (const juce::File&) const;
    void showRemoveMenu (const juce::String& uuid);
    void forgetPress();

    Palette* palette = nullptr;
    IconButton aboutButton, samplesButton;
    KVTextButton addBookmarkButton { "+" };
    Divider topDivider, rightDivider;
    juce::Label versionLabel;
    juce::OwnedArray<FaviconButton> favButtons;
    juce::SharedResourcePointer<SettingsManager> settings;
    juce::SharedResourcePointer<Icons> icons;
    juce::ComponentDragger dragger;

    bool dragging = false;
    FaviconButton* pressedButton = nullptr;
    juce::Point<int> pressPosition;
    int pressedIndex = -1;
    juce::Rectangle<float> pressedBounds;
    int dropIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (FavoritesBar)
};
