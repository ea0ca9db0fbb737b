/*
 * Checks BookmarksPopupPage against a real SettingsManager in a temporary home. It covers the pure
 * bounds calculation and how the popup opens beside a browser with no native view. It also checks
 * that the add button writes into the store's bookmarks section, that cancel and dismiss close the
 * popup, which favicon addresses are fetched, which image data is decoded, and the layout at a
 * fixed size. Each fixture test opens the popup through BookmarksPopupPage::open on the
 * EditorPageBase covering a 1000 by 700 window.
 */
#include "BookmarksPopupPage.h"

#include <MessagePump.h>
#include "SettingsFirstRunDone.h"

#include <TempHome.h>

#include <gtest/gtest.h>

namespace
{
    class BookmarksPopupPageTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            window.setBounds (0, 0, 1000, 700);
            // Bookmarks left in the store from earlier are removed, so the counts below see only
            // this test's entries.
            bookmarks().removeAllChildren (nullptr);
        }

        juce::ValueTree bookmarks() { return settings->dataTree.getChild (SettingsManager::bookmarksSection); }

        BookmarksPopupPage* openPopup()
        {
            BookmarksPopupPage::open (popups, browser, "https://page.example/watch");
            // Null when open added no page, so each test can assert on it before use.
            return popups.getNumPopupPages() > 0 ? dynamic_cast<BookmarksPopupPage*> (popups.getPopupPage (0)) : nullptr;
        }

        // Members are built in declaration order, so home and firstRunDone exist before settings
        // is created and are destroyed after it.
        TempHome home;
        SettingsFirstRunDone firstRunDone;
        juce::SharedResourcePointer<SettingsManager> settings;
        juce::Component window;
        EditorPageBase popups { &window };
        KVWebViewer browser;   // no display here: no native view
    };
}

TEST (BookmarksPopupBounds, KeepAFifthFreeAtEachSideAndAboutAThirdAboveAndBelow)
{
    struct Case
    {
        juce::Rectangle<int> window, expected;
    };

    // Example: a 1000 by 700 window leaves 200 at each side for a 600-wide popup and splits the
    // height into 254 + 192 + 254. The second case adds the window's 10, 20 offset. The tiny and
    // empty windows give back the whole window.
    const std::vector<Case> cases {
        { { 0, 0, 1000, 700 }, { 200, 254, 600, 192 } },
        { { 10, 20, 1001, 275 }, { 210, 120, 601, 75 } },
        { { 0, 0, 4, 2 }, { 0, 0, 4, 2 } },
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (BookmarksPopupPage::getPopupBounds (c.window), c.expected) << c.window.toString();
}

TEST_F (BookmarksPopupPageTest, OpensUnderItsNameWithoutAnAddressWhenTheBrowserHasNoView)
{
    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getName(), "bookmarkPage");
    EXPECT_EQ (popup->getBounds(), BookmarksPopupPage::getPopupBounds (window.getLocalBounds()));
    EXPECT_EQ (popup->urlLabel.getText(), "");
    EXPECT_TRUE (popup->spinner.isVisible());
    EXPECT_FALSE (popup->isFaviconLoaded());
}

TEST_F (BookmarksPopupPageTest, AddStoresWhatTheFieldHoldsEachTime)
{
    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);
    popup->urlLabel.setText ("https://typed.example", juce::dontSendNotification);

    popup->addButton.triggerClick();
    popup->addButton.triggerClick();

    // Entries are collected by address, so bookmarks with other URLs are not counted.
    const auto added = [&]
    {
        std::vector<juce::ValueTree> found;
        for (const auto& bookmark : bookmarks())
            if (bookmark["url"].toString() == "https://typed.example")
                found.push_back (bookmark);
        return found;
    };

    // Pumps messages until both entries appear or 2000 ms pass; the size assertion below reports a
    // miss.
    pumpMessagesUntil ([&] { return added().size() == 2; }, 2000);
    const auto typed = added();

    ASSERT_EQ (typed.size(), 2u);
    EXPECT_EQ (popups.getNumPopupPages(), 1);   // the popup stays open
    EXPECT_EQ (typed[0]["iconFile"].toString(), "");   // no icon had arrived
    EXPECT_EQ (typed[1]["iconFile"].toString(), "");
    EXPECT_NE (typed[0]["uuid"], typed[1]["uuid"]);
}

TEST_F (BookmarksPopupPageTest, CancelAndCloseRemoveThePopup)
{
    // Pointers to members let one loop open a fresh popup and click each closing button in turn.
    for (auto button : { &BookmarksPopupPage::cancelButton, &BookmarksPopupPage::dismissButton })
    {
        auto* popup = openPopup();
        ASSERT_NE (popup, nullptr);
        (popup->*button).triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return popups.getNumPopupPages() == 0; }, 2000));
    }
}

TEST_F (BookmarksPopupPageTest, OnlyWebIconAddressesAreFetched)
{
    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);

    // A real PNG in the temporary home gives the file address something loadable, so an unloaded
    // favicon shows that the address was refused.
    const auto secret = home.getFolder().getChildFile ("secret.png");
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    juce::FileOutputStream out (secret);
    juce::PNGImageFormat().writeImageToStream (image, out);
    out.flush();

    // The empty, file, data, ftp and script addresses must each leave no favicon and the spinner
    // showing after 100 ms of messages.
    for (auto address : { juce::String(), "file://" + secret.getFullPathName(), juce::String ("data:image/png;base64,AAAA"),
                          juce::String ("ftp://icons.example/x.ico"), juce::String ("javascript:alert(1)") })
    {
        popup->provideFaviconUrl (address);
        pumpMessagesFor (100);
        EXPECT_FALSE (popup->isFaviconLoaded()) << address;
        EXPECT_TRUE (popup->spinner.isVisible()) << address;
    }
}

TEST_F (BookmarksPopupPageTest, OnlyIconsAndPngDataAreDecoded)
{
    // JUCE's JPEG and GIF readers crash or read out of bounds on corrupt data, so a downloaded
    // icon in those formats is never handed to them.
    const auto encode = [] (juce::ImageFileFormat& format)
    {
        juce::Image image (juce::Image::RGB, 4, 4, true);
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    };

    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0xff,
                                  0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3b };
    const unsigned char ico[] = { 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0,
                                  40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 255, 0, 0, 0, 0 };

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool shown;
    };

    // Decoding goes by content, not name: PNG bytes under a .jpg name are shown, while real JPEG
    // and GIF data are not.
    const std::vector<Case> cases {
        { "png-named.jpg", encode (png), true },
        { "real.png", encode (png), true },
        { "real.ico", juce::MemoryBlock (ico, sizeof (ico)), true },
        { "real.jpg", encode (jpeg), false },
        { "real.gif", juce::MemoryBlock (gif, sizeof (gif)), false },
    };

    for (auto& c : cases)
    {
        const juce::String address = juce::String ("https://icons.example/") + c.name;
        // Seeds AssetManager's cache file for the address with this case's bytes, so the popup
        // decodes exactly them.
        ASSERT_TRUE (AssetManager::getCacheFile (juce::URL (address)).replaceWithData (c.data.getData(), c.data.getSize()));

        auto* popup = openPopup();
        ASSERT_NE (popup, nullptr);
        popup->provideFaviconUrl (address);
        pumpMessagesFor (200);

        EXPECT_EQ (popup->isFaviconLoaded(), c.shown) << c.name;
        EXPECT_EQ (popup->spinner.isVisible(), ! c.shown) << c.name;

        // Each case closes its popup and waits for it to go, so page 0 is the new popup on the
        // next pass.
        popup->closePage();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return popups.getNumPopupPages() == 0; }, 2000)) << c.name;
    }
}

TEST_F (BookmarksPopupPageTest, LayoutKeepsRowsAtLeastFiftyHigh)
{
    auto* popup = openPopup();
    ASSERT_NE (popup, nullptr);

    popup->setSize (600, 300);
    // At 600 by 300, the heading and the 50-square dismiss button share the top row (10 + 530 + 50
    // + 10). Cancel and add split 580 into 285 + 10 + 285. The 32-high spinner is centred on the
    // 42-high address field, both around y 142.
    EXPECT_EQ (popup->headingLabel.getBounds(), juce::Rectangle<int> (10, 5, 530, 50));
    EXPECT_EQ (popup->dismissButton.getBounds(), juce::Rectangle<int> (540, 5, 50, 50));
    EXPECT_EQ (popup->addButton.getBounds(), juce::Rectangle<int> (305, 229, 285, 58));
    EXPECT_EQ (popup->cancelButton.getBounds(), juce::Rectangle<int> (10, 229, 285, 58));
    EXPECT_EQ (popup->spinner.getBounds(), juce::Rectangle<int> (15, 126, 32, 32));
    EXPECT_EQ (popup->urlLabel.getBounds(), juce::Rectangle<int> (52, 121, 538, 42));
}
