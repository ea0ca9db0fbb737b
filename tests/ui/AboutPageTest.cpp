// The about page and its sub-pages with real web views on a private display: layout, the forms
// from a real HTTP server (or the local page without one), and the link buttons starting a
// recording stand-in for xdg-open found first on the search path.

#include "../browser/BrowserTestSupport.h"

#include <AboutPage.h>
#include <DesktopOpener.h>
#include <EditorPageBase.h>
#include <MakerForm.h>
#include <ModernLNF.h>

#include <LocalHttpServer.h>
#include <MessagePump.h>
#include <SpawnedProcess.h>
#include <TempHome.h>

#include <gtest/gtest.h>

using namespace BrowserTestSupport;

namespace
{
    // GLib reads HOME once, when GTK starts, and WebKit's processes write below it for as long as
    // they live: one private HOME for the whole test program.
    TempHome& testHome()
    {
        // A function-local static: it is made on first use, from SetUp, and lives until the
        // program exits, so every test shares it.
        static TempHome home;
        return home;
    }

    /** A main window on the display: the owner of the popup stack. */
    struct MainWindowStandIn : public juce::Component,
                               public EditorPageBase
    {
        // The component itself is the parent of its popup pages; style flags 0 give a bare native
        // window.
        MainWindowStandIn() : EditorPageBase (this)
        {
            setOpaque (true);
            // This 1000x800 area is the one the about page is expected to cover in the layout
            // tests.
            setBounds (0, 0, 1000, 800);
            addToDesktop (0);
            setVisible (true);
        }

        ~MainWindowStandIn() override { removeFromDesktop(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }

        AboutPage* openAbout (const MakerAddresses& addresses)
        {
            // The identity bounds function gives the page the whole window area.
            createPopupPage<AboutPage> ("aboutPage", [] (juce::Rectangle<int> r) { return r; }, addresses);
            // Null when the current popup page is not an AboutPage.
            return dynamic_cast<AboutPage*> (getCurrentPopupPage());
        }
    };

    /** What a script in the view answers, once it has answered. */
    std::optional<juce::var> evaluate (KVWebViewer& viewer, const juce::String& script)
    {
        // Shared so that a callback arriving after a timeout still writes into a live object.
        auto answer = std::make_shared<std::optional<juce::var>>();
        viewer.evaluateJavascript (script.toStdString(), [answer] (const std::string& error, const juce::var& result)
        {
            *answer = error.empty() ? result : juce::var ("error: " + juce::String (error));
        });
        // After 10 s without an answer, the result is an empty optional, which equals no expected
        // value.
        pumpMessagesUntil ([&] { return answer->has_value(); }, 10000);
        return *answer;
    }

    bool waitForScript (KVWebViewer& viewer, const juce::String& script, const juce::var& expected, int timeoutMs = 20000)
    {
        // Each poll runs the script afresh, so a value that appears only after a load finishes is
        // still seen.
        return pumpMessagesUntil ([&] { return evaluate (viewer, script) == expected; }, timeoutMs);
    }

    /** True when the page has a style sheet with the palette's scroll-bar colours. */
    juce::String scrollbarStyleScript (const Palette& palette)
    {
        const auto thumb = KVWebViewer::toCssColour (palette.accentColour);
        const auto hover = KVWebViewer::toCssColour (palette.accentColour.brighter (0.4f));
        const auto track = KVWebViewer::toCssColour (palette.backgroundColour);
        // Each colour must appear followed by ";", as a CSS declaration ends. All three colours
        // must be in the same style element.
        return "Array.from(document.querySelectorAll('style')).some(s => s.innerHTML.includes('" + juce::String (thumb)
             + ";') && s.innerHTML.includes('" + juce::String (hover) + ";') && s.innerHTML.includes('" + juce::String (track) + ";'))";
    }

    MakerAddresses linkAddresses (const juce::String& prefix)
    {
        // The paths carry spaces, quotes, backticks, a semicolon, a pipe and an ampersand, which a
        // shell would interpret; the tests expect each address to reach xdg-open unchanged.
        MakerAddresses a;
        a.website = prefix + "/site";
        a.chatServer = prefix + "/chat invite";
        a.photoProfile = prefix + "/photos/'quoted'";
        a.messageProfile = prefix + "/messages/\"double\" & more";
        a.videoChannel = prefix + "/videos/`back`;|";
        return a;
    }

    /** An executable "xdg-open" in a folder of its own, put first on the search path, that
        writes each call's arguments (NUL-separated) into a file of that call. */
    struct RecordingXdgOpen
    {
        // clang-format off
        RecordingXdgOpen()
            : folder (juce::File::createTempFile ("xdg-open-stand-in")),
              path ([this]
              {
                  // createTempFile only names a path that does not exist yet; it is made a folder
                  // here. This is valid because folder is declared, and so constructed, before
                  // path.
                  folder.createDirectory();
                  const auto text = folder.getChildFile ("script.txt");
                  // "$$" is the shell's process id, so every call gets its own file. The arguments
                  // go to a ".part" file that is then renamed, so getCalls never reads a
                  // half-written call.
                  text.replaceWithText ("#!/bin/sh\n"
                                        "out=\"" + folder.getChildFile ("call").getFullPathName() + "-$$\"\n"
                                        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.part\"\n"
                                        "mv \"$out.part\" \"$out\"\n",
                                        false, false, "\n");

                  // Written by a child that has ended: a file this process wrote may still be
                  // open for writing in a child that GTK forks meanwhile, and could not be run.
                  const auto script = folder.getChildFile ("xdg-open");
                  // The waited-for cp writes the file that is actually run, so no descriptor of
                  // this process is left open on it.
                  SpawnedProcess copy ({ "cp", text.getFullPathName(), script.getFullPathName() });
                  copy.waitForExit (10000);
                  script.setExecutePermission (true);

                  const auto* old = std::getenv ("PATH");
                  juce::StringPairArray vars;
                  vars.set ("PATH", folder.getFullPathName() + ":" + (old != nullptr ? old : "/usr/bin:/bin"));
                  return vars;
              }())
        // clang-format on
        {
        }

        // Removes the script and all call files; PATH goes back when the path member is destroyed.
        ~RecordingXdgOpen() { folder.deleteRecursively(); }

        /** The arguments of every finished call so far. */
        std::vector<juce::StringArray> getCalls() const
        {
            std::vector<juce::StringArray> calls;

            // The pattern also matches unfinished ".part" files, which are skipped below.
            for (auto& file : folder.findChildFiles (juce::File::findFiles, false, "call-*"))
            {
                if (file.getFileExtension() == ".part")
                    continue;

                juce::MemoryBlock bytes;
                file.loadFileAsData (bytes);
                juce::StringArray args;
                const auto* data = static_cast<const char*> (bytes.getData());

                // The script ends every argument with a NUL, so each argument is cut at its NUL; a
                // call with no arguments gives an empty array.
                for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
                {
                    if (data[i] == 0)
                    {
                        args.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                        start = i + 1;
                    }
                }

                calls.push_back (args);
            }

            return calls;
        }

        bool waitForCalls (size_t count) const
        {
            // Waits up to 10 s for at least count finished calls.
            return pumpMessagesUntil ([&] { return getCalls().size() >= count; }, 10000);
        }

        void clear() const
        {
            // Removes unfinished ".part" files as well, so a later wait counts only new calls.
            for (auto& file : folder.findChildFiles (juce::File::findFiles, false, "call-*"))
                file.deleteFile();
        }

        juce::File folder;
        ScopedEnvironment path;
    };
}

class AboutPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the private HOME before anything in this test can start GTK.
        testHome();
        ASSERT_TRUE (display.isRunning());
        // Undone in TearDown, after the window that uses the look-and-feel has gone.
        juce::LookAndFeel::setDefaultLookAndFeel (&lnf);
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    AboutPage* open (const MakerAddresses& addresses)
    {
        // Replacing the pointer deletes any window made earlier in the same test.
        window = std::make_unique<MainWindowStandIn>();
        auto* page = window->openAbout (addresses);

        // The first tab opens on its (posted) click.
        pumpMessagesUntil ([&] { return page != nullptr && page->getCurrentSubPage() != nullptr; }, 5000);
        return page;
    }

    XvfbDisplay& display = testDisplay();
    ModernLNF lnf;
    std::unique_ptr<MainWindowStandIn> window;
};

TEST_F (AboutPageTest, CoversTheWindowWithTabsCloseButtonAndTheContactTabOpen)
{
    auto* page = open ({});
    ASSERT_NE (page, nullptr);

    EXPECT_EQ (page->getName(), "aboutPage");
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 1000, 800));
    EXPECT_FALSE (page->isOpaque());

    // The area (50, 40, 900, 720): the tab row spans its width, starting a fiftieth of its
    // height down (the framework's rule), and the sub-page gets the rest of it.
    const auto& tabs = page->getTabButtons();
    ASSERT_EQ (tabs.size(), 3);
    EXPECT_EQ (tabs[0]->getButtonText(), "Contact");
    EXPECT_EQ (tabs[1]->getButtonText(), "Bug Report");
    EXPECT_EQ (tabs[2]->getButtonText(), "Credits");
    EXPECT_EQ (page->getPageButtonBack().getX(), 50);
    EXPECT_EQ (page->getPageButtonBack().getWidth(), 900);
    // 40 + 720 / 50 = 54, in integer division.
    EXPECT_EQ (tabs[0]->getY(), 40 + 720 / 50);

    // 54 + 32 + 20 = 106, so the body is (50, 106, 900, 654).
    const auto bodyTop = 40 + 720 / 50 + 800 / 25 + 800 / 40;
    const juce::Rectangle<int> body (50, bodyTop, 900, 40 + 720 - bodyTop);

    EXPECT_TRUE (tabs[0]->getToggleState());
    EXPECT_EQ (page->getCurrentSubPage(), page->contactPage.get());
    EXPECT_TRUE (page->contactPage->isVisible());
    EXPECT_FALSE (page->bugReportPage->isVisible());
    EXPECT_FALSE (page->creditsPage->isVisible());
    EXPECT_EQ (page->contactPage->getBounds(), body);

    EXPECT_EQ (page->closeButton.getBounds(), juce::Rectangle<int> (953, 6, 41, 41));
    EXPECT_FLOAT_EQ (page->closeButton.font.getHeight(), 32.8f);
    EXPECT_EQ (page->closeButton.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    EXPECT_TRUE (page->titleLabel.getText().isEmpty());
    EXPECT_TRUE (page->titleLabel.getBounds().isEmpty());

    // Another tab shows its page in the same place; the first keeps its state, hidden.
    tabs[2]->triggerClick();
    // The tab switch also goes through the message loop, so the test pumps until it lands.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page->getCurrentSubPage() == page->creditsPage.get(); }, 5000));
    EXPECT_EQ (page->creditsPage->getBounds(), body);
    EXPECT_TRUE (page->creditsPage->isVisible());
    EXPECT_FALSE (page->contactPage->isVisible());

    // "X" closes and deletes the page.
    page->closeButton.triggerClick();
    // Deletion is asynchronous; page must not be used after this.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getNumPopupPages() == 0; }, 5000));
}

TEST_F (AboutPageTest, ContactRowAndFormViewFollowTheirRules)
{
    window = std::make_unique<MainWindowStandIn>();
    ContactPage contact (linkAddresses ("https://example.invalid"));
    window->addAndMakeVisible (contact);
    contact.setSize (1000, 800);

    struct Row
    {
        IconTextButton* button;
        const char* text;
        int x;
    };
    // Five cells of 200 pixels each: every button is 194 wide and starts 3 pixels into its cell.
    const std::vector<Row> rows {
        { &contact.websiteButton, "KVAudio Website", 3 },
        { &contact.chatServerButton, "KVAudio Discord", 203 },
        { &contact.photoProfileButton, "Instagram", 403 },
        { &contact.messageProfileButton, "X / Twitter", 603 },
        { &contact.videoChannelButton, "Youtube", 803 },
    };

    for (auto& row : rows)
    {
        EXPECT_EQ (row.button->getButtonText(), row.text);
        EXPECT_EQ (row.button->getBounds(), juce::Rectangle<int> (row.x, 0, 194, 57)) << row.text;
        EXPECT_FALSE (row.button->icon.getPath().isEmpty()) << row.text;
        EXPECT_EQ (row.button->findColour (juce::TextButton::buttonColourId), lnf.controlColour) << row.text;
        EXPECT_EQ (row.button->findColour (paletteColour3Id), lnf.accentColour) << row.text;
        EXPECT_EQ (row.button->findColour (paletteColour9Id), lnf.accentColour) << row.text;
        EXPECT_TRUE (row.button->isEnabled()) << row.text;
    }

    // The viewer begins 18 pixels below the 57-pixel row: (0, 75, 1000, 725).
    EXPECT_EQ (contact.webViewer.getBounds(), juce::Rectangle<int> (0, 57 + 18, 1000, 800 - 57 - 18));

    // A small page: cells of a fifth, the row a fourteenth of the height.
    contact.setSize (103, 30);
    // 103 / 5 = 20 per cell, so buttons sit at 3 and 83, 14 wide; the row height is 30 / 14 = 2.
    EXPECT_EQ (contact.websiteButton.getBounds(), juce::Rectangle<int> (3, 0, 14, 2));
    EXPECT_EQ (contact.videoChannelButton.getBounds(), juce::Rectangle<int> (83, 0, 14, 2));
    EXPECT_EQ (contact.webViewer.getBounds(), juce::Rectangle<int> (0, 2, 103, 28));

    // A target the build does not have leaves its button disabled.
    ContactPage withoutTargets ({});
    // Added hidden, only so that it has a parent for its colours.
    window->addChildComponent (withoutTargets);
    EXPECT_FALSE (withoutTargets.websiteButton.isEnabled());
    EXPECT_FALSE (withoutTargets.videoChannelButton.isEnabled());
}

TEST_F (AboutPageTest, CreditsAreWrittenInThePaletteAndRebuiltTheSameOnResize)
{
    CreditsPage credits;
    credits.setSize (600, 400);
    EXPECT_EQ (credits.creditsText.getBounds(), credits.getLocalBounds());
    EXPECT_TRUE (credits.creditsText.isReadOnly());
    EXPECT_TRUE (credits.creditsText.isMultiLine());
    EXPECT_EQ (credits.creditsText.getLeftIndent(), 15);
    EXPECT_EQ (credits.creditsText.getTopIndent(), 15);
    EXPECT_EQ (credits.creditsText.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (credits.creditsText.findColour (juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);

    const auto text = credits.creditsText.getText();
    EXPECT_TRUE (text.startsWith ("Lead Programmer / Creator\n\n    - ")) << text;
    EXPECT_TRUE (text.contains (" (KVAudio)\n\n\nOther Shoutouts\n\n    - ")) << text;
    EXPECT_TRUE (text.endsWith ("\n\n    - Anyone that beta tested\n\n\n")) << text;
    auto lines = juce::StringArray::fromLines (text);
    lines.removeEmptyStrings();
    // Twelve non-empty lines: the two headings and the entries under them.
    EXPECT_EQ (lines.size(), 12);

    credits.setSize (300, 900);
    // A resize rebuilds the text, and it must come out identical.
    EXPECT_EQ (credits.creditsText.getText(), text);

    // Without the palette nothing is written.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    CreditsPage plain;
    plain.setSize (600, 400);
    EXPECT_TRUE (plain.creditsText.getText().isEmpty());
}

TEST_F (AboutPageTest, FormsLoadFromTheConfiguredHostAndEveryLoadGetsTheScrollbarStyle)
{
    LocalHttpServer http;
    http.serve ("/internalcontact", juce::String ("<html><head><title>Contact form</title></head><body>contact</body></html>"), "text/html");
    http.serve ("/internalbugreport", juce::String ("<html><head><title>Bug form</title></head><body>bugs</body></html>"), "text/html");
    http.serve ("/thanks", juce::String ("<html><head><title>Thanks</title></head><body>sent</body></html>"), "text/html");

    MakerAddresses addresses;
    // The forms' paths are appended to this root URL, as the served paths show.
    addresses.formsBase = http.getUrl ("/");
    auto* page = open (addresses);
    ASSERT_NE (page, nullptr);

    const auto styled = scrollbarStyleScript (lnf);
    auto& contact = page->contactPage->webViewer;
    auto& bugs = page->bugReportPage->webViewer;

    ASSERT_TRUE (waitForScript (contact, "document.title", "Contact form"));
    ASSERT_TRUE (waitForScript (bugs, "document.title", "Bug form"));
    EXPECT_TRUE (waitForScript (contact, styled, true));
    EXPECT_TRUE (waitForScript (bugs, styled, true));

    // A page loaded inside a form (as sending it does) is styled again.
    for (auto* viewer : { &contact, &bugs })
    {
        // Loading another page in the same view must bring the scroll-bar style again.
        viewer->navigate (http.getUrl ("/thanks").toStdString());
        ASSERT_TRUE (waitForScript (*viewer, "document.title", "Thanks"));
        EXPECT_TRUE (waitForScript (*viewer, styled, true));
    }

    EXPECT_TRUE (http.getRequestedPaths().contains ("/internalcontact"));
    EXPECT_TRUE (http.getRequestedPaths().contains ("/internalbugreport"));

    // Every opening builds the page anew and loads the forms again.
    page->closeButton.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getNumPopupPages() == 0; }, 5000));
    page = window->openAbout (addresses);
    ASSERT_TRUE (waitForScript (page->contactPage->webViewer, "document.title", "Contact form"));
    const auto requests = http.getRequestedPaths();
    // Two requests: the first opening and the reopened page each load the contact form.
    EXPECT_EQ (std::count (requests.begin(), requests.end(), juce::String ("/internalcontact")), 2);
}

TEST_F (AboutPageTest, WithoutAHostTheFormViewsShowALocalPageSayingSo)
{
    auto* page = open ({});
    ASSERT_NE (page, nullptr);

    const auto says = [] (const char* form)
    {
        return "document.body.innerText.includes('The " + juce::String (form) + " is not available')";
    };

    EXPECT_TRUE (waitForScript (page->contactPage->webViewer, says ("contact form"), true));
    EXPECT_TRUE (waitForScript (page->bugReportPage->webViewer, says ("bug report form"), true));
    EXPECT_TRUE (waitForScript (page->contactPage->webViewer, scrollbarStyleScript (lnf), true));
}

TEST_F (AboutPageTest, LinkButtonsHandTheirAddressToXdgOpenAsOneLiteralArgument)
{
    RecordingXdgOpen xdgOpen;
    const auto marker = xdgOpen.folder.getChildFile ("ran");
    // If any address went through a shell, "$(touch ...)" would create the marker file, which is
    // checked at the end.
    const auto prefix = "https://example.invalid/$(touch " + marker.getFullPathName() + ")";
    const auto addresses = linkAddresses (prefix);

    auto* page = open (addresses);
    ASSERT_NE (page, nullptr);
    auto& contact = *page->contactPage;

    struct Case
    {
        IconTextButton* button;
        juce::String address;
    };
    const std::vector<Case> cases {
        { &contact.chatServerButton, addresses.chatServer },
        { &contact.websiteButton, addresses.website },
        { &contact.photoProfileButton, addresses.photoProfile },
        { &contact.messageProfileButton, addresses.messageProfile },
        { &contact.videoChannelButton, addresses.videoChannel },
    };

    for (auto& c : cases)
    {
        // Cleared per button, so each click is judged on its own calls.
        xdgOpen.clear();
        c.button->triggerClick();
        ASSERT_TRUE (xdgOpen.waitForCalls (1)) << c.address;
        // A short extra pump catches a second call, which would fail the size check.
        pumpMessagesFor (100);

        const auto calls = xdgOpen.getCalls();
        ASSERT_EQ (calls.size(), 1u) << c.address;
        // Exactly one argument, equal to the whole address.
        EXPECT_EQ (calls[0], juce::StringArray (c.address)) << c.address;
    }

    EXPECT_FALSE (marker.exists());
}

TEST_F (AboutPageTest, DesktopOpenerPassesTheAddressAloneAndRefusesWhatIsNoAddress)
{
    RecordingXdgOpen xdgOpen;

    struct Case
    {
        juce::String address;
        bool opens;
    };
    // The first two must reach xdg-open; an empty address and an option-like "--help" must start
    // nothing.
    const std::vector<Case> cases {
        { "https://example.invalid/a b/'c'/\"d\"/$(id)/`id`;&|*", true },
        { "http://127.0.0.1:8080/path?x=1&y=two words", true },
        { "", false },
        { "--help", false },
    };

    for (auto& c : cases)
    {
        xdgOpen.clear();
        EXPECT_EQ (DesktopOpener::openUrl (juce::URL (c.address)), c.opens) << c.address;

        if (c.opens)
        {
            ASSERT_TRUE (xdgOpen.waitForCalls (1)) << c.address;
            // The expected argument is the URL's own encoded string, not the raw text.
            EXPECT_EQ (xdgOpen.getCalls()[0], juce::StringArray (juce::URL (c.address).toString (true))) << c.address;
        }
        else
        {
            // A refused address is given 300 ms to show that no call appears.
            pumpMessagesFor (300);
            EXPECT_TRUE (xdgOpen.getCalls().empty()) << c.address;
        }
    }

    // No xdg-open on the search path: nothing starts.
    juce::StringPairArray nowhere;
    // PATH names a folder that does not exist, so no xdg-open can be found.
    nowhere.set ("PATH", xdgOpen.folder.getChildFile ("nothing-here").getFullPathName());
    const ScopedEnvironment emptyPath (nowhere);
    EXPECT_FALSE (DesktopOpener::openUrl (juce::URL ("https://example.invalid/")));
}

TEST_F (AboutPageTest, AWindowClosedWithThePageOpenLeavesLaterWebViewsWorking)
{
    const auto says = "document.body.innerText.includes('is not available')";

    auto* page = open ({});
    ASSERT_NE (page, nullptr);
    // Waits for the local page, so the web view is fully running before the window goes.
    ASSERT_TRUE (waitForScript (page->contactPage->webViewer, says, true));

    // The window's X windows go first, the web views' after them; GDK ends the process on any
    // error that this raises.
    window.reset();

    // A fresh window and page must still load their web views after the earlier teardown.
    page = open ({});
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (waitForScript (page->contactPage->webViewer, says, true));
}
