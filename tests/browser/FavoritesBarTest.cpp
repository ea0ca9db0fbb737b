/*
 * Tests the favourites bar against the bookmarks section of the shared settings tree: each test
 * starts with children a to d, builds a 40-by-600 bar and records every URL it reports as clicked.
 * Mouse events are built by hand and handed straight to the bar's handlers, so drags need no
 * window or real pointer. Most checks compare the order of buttons on screen with the order of
 * children in the tree, both as uuid strings. Further tests cover removal, icon loading by file
 * extension, layout in a short bar and darkening of icons.
 */
#include "FavoritesBar.h"

#include "SettingsFirstRunDone.h"

#include <TempHome.h>

#include <gtest/gtest.h>

namespace
{
    // The position serves both as where the event is and as where the press began, the target is
    // both event and original component, the click count is one, and the left button is held by
    // default.
    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto pos = position.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, pos, now, 1, false);
    }

    class FavoritesBarTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The settings object is shared, so whatever is already in the bookmarks section is
            // cleared before the four test children go in.
            bookmarks().removeAllChildren (nullptr);

            for (auto name : { "a", "b", "c", "d" })
                addBookmark (name);

            // The bar is made after the children exist, so its buttons start as a, b, c, d.
            bar = std::make_unique<FavoritesBar>();
            bar->setBounds (0, 0, 40, 600);
            bar->onBookmarkClicked = [this] (const juce::String& url) { clicked.add (url); };
        }

        // A ValueTree is a handle to shared data, so changes made through the returned value land
        // in the settings tree itself.
        juce::ValueTree bookmarks() { return settings->dataTree.getChild (SettingsManager::bookmarksSection); }

        void addBookmark (const juce::String& name, const juce::File& icon = {})
        {
            // The child's type and its uuid property are the same string, which lets the removal
            // test find a child by uuid with getChildWithName.
            juce::ValueTree child ("id-" + name);
            child.setProperty ("uuid", "id-" + name, nullptr);
            child.setProperty ("url", "https://" + name + ".example", nullptr);
            child.setProperty ("iconFile", icon.getFullPathName(), nullptr);
            bookmarks().appendChild (child, nullptr);
        }

        juce::StringArray storedOrder()
        {
            juce::StringArray order;
            for (const auto& child : bookmarks())
                order.add (child["uuid"].toString());
            return order;
        }

        juce::StringArray shownOrder()
        {
            juce::StringArray order;
            for (auto* button : bar->getFavButtons())
                order.add (button->getUuid());
            return order;
        }

        FaviconButton& button (int index) { return *bar->getFavButtons()[index]; }

        juce::Point<int> centreOf (int index) { return button (index).getBounds().getCentre(); }

        void drag (int from, float buttonsDown)
        {
            // The drag runs on the bar, not on the button, from the button's centre straight down
            // by buttonsDown button heights: at a height of 40, 2.5 means 100 pixels, and a
            // negative value goes up. A midway drag comes before the final one, so the bar sees
            // the movement in two steps.
            const auto start = centreOf (from);
            const auto end = start + juce::Point<int> (0, juce::roundToInt (buttonsDown * (float) button (from).getHeight()));
            bar->mouseDown (mouseEvent (*bar, start));
            bar->mouseDrag (mouseEvent (*bar, (start + end) / 2));
            bar->mouseDrag (mouseEvent (*bar, end));
            bar->mouseUp (mouseEvent (*bar, end));
        }

        TempHome home;
        // Members are built in declaration order, so home and firstRunDone exist before settings
        // is obtained and are destroyed after it.
        SettingsFirstRunDone firstRunDone;
        juce::SharedResourcePointer<SettingsManager> settings;
        std::unique_ptr<FavoritesBar> bar;
        juce::StringArray clicked;
    };
}

TEST_F (FavoritesBarTest, DragMovesTheBookmarkOnScreenAndInTheStore)
{
    struct Case
    {
        int from;
        float buttonsDown;
        const char* expected;
    };

    // Expected orders are space-separated uuids: moving a by 2.5 heights puts it after c, moving d
    // by -3.2 puts it first, and moving b by -1.0 swaps it with a.
    const std::vector<Case> cases {
        { 0, 2.5f, "id-b id-c id-a id-d" },
        { 3, -3.2f, "id-d id-a id-b id-c" },
        { 1, 0.4f, "id-a id-b id-c id-d" },   // its own slot: nothing moves
        { 0, 10.0f, "id-b id-c id-d id-a" },   // clamped to the last slot
        { 2, -10.0f, "id-c id-a id-b id-d" },   // clamped to the first slot
        { 1, -1.0f, "id-b id-a id-c id-d" },
    };

    for (auto& c : cases)
    {
        // Each case starts again from a to d, and the tree change rebuilds the bar's buttons.
        bookmarks().removeAllChildren (nullptr);
        for (auto name : { "a", "b", "c", "d" })
            addBookmark (name);

        drag (c.from, c.buttonsDown);

        const auto expected = juce::StringArray::fromTokens (c.expected, " ", {});
        EXPECT_EQ (shownOrder(), expected) << c.from << " by " << c.buttonsDown;
        EXPECT_EQ (storedOrder(), expected) << c.from << " by " << c.buttonsDown;
        // After the release the drop index is back at -1.
        EXPECT_EQ (bar->getDropIndex(), -1);

        // The buttons sit in their slots again, top to bottom.
        for (int i = 1; i < bar->getFavButtons().size(); ++i)
            EXPECT_EQ (button (i).getY(), button (i - 1).getBottom());
    }
}

TEST_F (FavoritesBarTest, TheClickEndingADragIsNotABookmarkClick)
{
    // 1.2 heights down takes a from the first slot to the second, so button 1 is then a.
    drag (0, 1.2f);
    auto& moved = button (1);
    ASSERT_EQ (moved.getUuid(), "id-a");

    // The first click callback after the drag belongs to the same press and must not open the
    // bookmark; only the next one does.
    moved.internalClickCallback (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (clicked.isEmpty());

    moved.internalClickCallback (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicked, juce::StringArray ("https://a.example"));
}

TEST_F (FavoritesBarTest, PressWithoutDragAndPressOutsideButtonsChangeNothing)
{
    // A press and a release at one spot, with no drag between them.
    bar->mouseDown (mouseEvent (*bar, centreOf (2)));
    bar->mouseUp (mouseEvent (*bar, centreOf (2)));

    // A press at y 590, near the bottom of the 600-pixel bar, dragged up to y 100; neither order
    // may change.
    bar->mouseDown (mouseEvent (*bar, { 20, 590 }));
    bar->mouseDrag (mouseEvent (*bar, { 20, 100 }));
    bar->mouseUp (mouseEvent (*bar, { 20, 100 }));

    EXPECT_EQ (storedOrder(), juce::StringArray::fromTokens ("id-a id-b id-c id-d", " ", {}));
    EXPECT_EQ (shownOrder(), storedOrder());
}

TEST_F (FavoritesBarTest, ARebuildDuringADragForgetsThePress)
{
    const auto start = centreOf (0);
    bar->mouseDown (mouseEvent (*bar, start));
    // The drag is still in progress when a fifth child is added.
    bar->mouseDrag (mouseEvent (*bar, start + juce::Point<int> (0, 90)));

    addBookmark ("e");   // the settings tree grows: every button is rebuilt
    ASSERT_EQ (bar->getFavButtons().size(), 5);
    EXPECT_EQ (bar->getDropIndex(), -1);

    // The rest of the interrupted gesture must move nothing, so e simply stays last.
    bar->mouseDrag (mouseEvent (*bar, start + juce::Point<int> (0, 120)));
    bar->mouseUp (mouseEvent (*bar, start + juce::Point<int> (0, 120)));

    EXPECT_EQ (storedOrder(), juce::StringArray::fromTokens ("id-a id-b id-c id-d id-e", " ", {}));
    EXPECT_EQ (shownOrder(), storedOrder());
}

TEST_F (FavoritesBarTest, ClicksOpenBookmarksAndRightClicksNeverDo)
{
    juce::StringArray rightClicked;
    // The handler goes on the existing button 2; a right click reports the uuid rather than the
    // URL and never reaches onBookmarkClicked.
    button (2).onRightClick = [&] (const juce::String& uuid) { rightClicked.add (uuid); };

    button (2).internalClickCallback (juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicked, juce::StringArray ("id-c"));
    EXPECT_TRUE (clicked.isEmpty());

    button (2).internalClickCallback (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicked, juce::StringArray ("https://c.example"));
}

TEST_F (FavoritesBarTest, RemovingTakesTheBookmarkFromStoreAndBar)
{
    struct Case
    {
        const char* uuid;
        bool removeFromTreeFirst;
        const char* expected;
    };

    // The cases cover a real uuid, a uuid with no child, an empty string, and a child taken out of
    // the tree before removeBookmark runs.
    const std::vector<Case> cases {
        { "id-b", false, "id-a id-c id-d" },
        { "id-zzz", false, "id-a id-b id-c id-d" },
        { "", false, "id-a id-b id-c id-d" },
        { "id-d", true, "id-a id-b id-c" },    // child already gone: only the button goes
    };

    for (auto& c : cases)
    {
        bookmarks().removeAllChildren (nullptr);
        for (auto name : { "a", "b", "c", "d" })
            addBookmark (name);

        if (c.removeFromTreeFirst)
            bookmarks().removeChild (bookmarks().getChildWithName (c.uuid), nullptr);

        bar->removeBookmark (c.uuid);

        const auto expected = juce::StringArray::fromTokens (c.expected, " ", {});
        EXPECT_EQ (shownOrder(), expected) << c.uuid;
        EXPECT_EQ (storedOrder(), expected) << c.uuid;
    }
}

TEST_F (FavoritesBarTest, IconsByExtension)
{
    const auto folder = home.getFolder();
    // Writes a 4-by-4 PNG of one colour; the stream is destroyed when the lambda returns, so the
    // file is complete before a bookmark points at it.
    const auto makeIcon = [&] (const juce::String& name)
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        image.clear (image.getBounds(), juce::Colour (0xff8090a0));
        auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    };

    // Six bookmarks in this order: a lower-case .png, a capital .PNG, a path that does not exist,
    // an empty path, a folder, and a file that holds the PNG signature followed by text.
    bookmarks().removeAllChildren (nullptr);
    addBookmark ("png", makeIcon ("icon.png"));
    addBookmark ("caps", makeIcon ("icon.PNG"));
    addBookmark ("missing", folder.getChildFile ("gone.png"));
    addBookmark ("none");
    addBookmark ("folder", folder);
    addBookmark ("corrupt", [&] { auto f = folder.getChildFile ("bad.png"); f.replaceWithText ("\x89PNG\r\n\x1a\nnot really"); return f; }());

    ASSERT_EQ (bar->getFavButtons().size(), 6);
    // Only the first button shows the written colour; the second gets a placeholder image and the
    // other four get no image at all.
    EXPECT_EQ (button (0).getIcon().getPixelAt (1, 1).getARGB(), 0xff8090a0u);
    EXPECT_TRUE (button (1).getIcon().isValid());   // the placeholder: capitals are not ".png"
    EXPECT_NE (button (1).getIcon().getPixelAt (1, 1).getARGB(), 0xff8090a0u);
    EXPECT_FALSE (button (2).getIcon().isValid());
    EXPECT_FALSE (button (3).getIcon().isValid());
    EXPECT_FALSE (button (4).getIcon().isValid());
    EXPECT_FALSE (button (5).getIcon().isValid());
}

TEST_F (FavoritesBarTest, LayoutKeepsTheBottomRowsWhenShort)
{
    bar->setBounds (0, 0, 40, 150);
    const auto& buttons = bar->getFavButtons();

    // about 40, divider 1, gap 5, then bookmarks of 40 until 150 - 20 (version) - 40 (samples) runs out
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (0, 46, 40, 40));
    // The first bookmark runs from 46 to 86, which leaves 4 pixels for the second before the limit
    // of 90 and none for the rest.
    EXPECT_EQ (buttons[1]->getHeight(), 4);
    EXPECT_EQ (buttons[2]->getHeight(), 0);
    EXPECT_EQ (buttons[3]->getHeight(), 0);
}

TEST (FaviconButtonImage, DarkenedCopyLowersColoursBy75)
{
    juce::Image image (juce::Image::ARGB, 2, 1, true);
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 100, (juce::uint8) 50, (juce::uint8) 200, (juce::uint8) 255));
    image.setPixelAt (1, 0, juce::Colour ((juce::uint8) 10, (juce::uint8) 80, (juce::uint8) 75, (juce::uint8) 255));

    const auto dark = FaviconButton::makeDarkenedCopy (image);
    // Each colour channel drops by 75 and stops at 0: 100, 50, 200 become 25, 0, 125 (0x19, 0x00,
    // 0x7d), and 10, 80, 75 become 0, 5, 0; alpha stays 255.
    EXPECT_EQ (dark.getPixelAt (0, 0).getARGB(), 0xff19007du);
    EXPECT_EQ (dark.getPixelAt (1, 0).getARGB(), 0xff000500u);
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), 0xff6432c8u);   // the original is untouched
    // A null image gives a null copy.
    EXPECT_FALSE (FaviconButton::makeDarkenedCopy ({}).isValid());
}
