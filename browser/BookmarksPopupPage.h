#pragma once

#include "KVWebViewer.h"

#include <AssetManager.h>
#include <EditorPageBase.h>
#include <KVTextButton.h>
#include <LoadingComponent.h>
#include <PopupPage.h>
#include <SettingsManager.h>
#include <UnderlineTitleLabel.h>

#include <atomic>

/** The popup in which the user adds a bookmark: the page's address in an editable field, the
    page's icon (fetched through the favicon cache; a spinner turns until it arrives), and the
    buttons CANCEL and ADD. ADD stores the bookmark; the side bar shows it at once.
*/
class BookmarksPopupPage : public PopupPage
{
public:
    BookmarksPopupPage();
    ~BookmarksPopupPage() override;

    /** Opens the popup over the main window's popup stack, prefilled with the address of the page
        the browser shows (empty when the browser has no native view), and asks the browser for
        that page's icon. */
    static void open (EditorPageBase& popups, KVWebViewer& browser, const juce::String& pageAddress);

    /** The popup's bounds in a main window with the given local bounds. */
    static juce::Rectangle<int> getPopupBounds (juce::Rectangle<int> window);

    /** Fetches the icon at this address through the favicon cache and shows it. Only http and
        https addresses are fetched, and only ICO files and PNG data are shown; for anything
        else (or no address) the spinner keeps turning. */
    void provideFaviconUrl (const juce::String& address);

    bool isFaviconLoaded() const noexcept { return faviconLoaded; }
    const juce::String& getFaviconPath() const { return faviconPath; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr const char* popupName = "bookmarkPage";

    juce::SharedResourcePointer<SettingsManager> settings;
    juce::SharedResourcePointer<AssetManager> assets;
    UnderlineTitleLabel headingLabel;
    juce::Label urlLabel;
    LoadingComponent spinner;
    KVTextButton dismissButton { "X" }, addButton { "ADD" }, cancelButton { "CANCEL" };

private:
    void showIcon (const juce::File& iconFile);
    void urlEditorShown();

    juce::String faviconPath;
    juce::Image faviconImage { juce::Image::ARGB, 100, 100, true };
    std::atomic<bool> faviconLoaded { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (BookmarksPopupPage)
    JUCE_DECLARE_NON_COPYABLE (BookmarksPopupPage)
};
