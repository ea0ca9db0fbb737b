/*
 * Builds the popup for adding a bookmark and fills it in from outside. open() creates the page on
 * the popup stack, finds it again by name, sets the address field and asks the browser for the
 * page's favicon address. provideFaviconUrl passes web addresses to the asset manager's
 * downloader. The downloaded file comes back on the message thread to showIcon, which decodes it,
 * records its path and replaces the spinner with the picture. Weak references guard both
 * callbacks, so a popup closed in the meantime is skipped. ADD stores the field's text with the
 * recorded icon path, or with an empty file when no icon was shown.
 */
#include "BookmarksPopupPage.h"
#include "ICOLoader.h"
#include "PngDecoder.h"

#include <FontScale.h>
#include <Palette.h>

namespace
{
    juce::Image decodeIcon (const juce::File& file)
    {
        // ICO files are recognised by extension alone.
        if (file.getFileExtension() == ".ico")
            return ICOLoader::loadICO (file);

        // The download may hold anything. JUCE's own readers are not safe with hostile data
        // (its JPEG reader lets libjpeg run on after a fatal error, its GIF reader indexes out of
        // its tables), so only PNG is decoded, whatever the file's name, and anything else shows
        // no icon, as the side bar does for it.
        juce::FileInputStream in (file);
        const juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G' };
        juce::uint8 start[4] = {};

        // A short, unreadable or differently starting file fails this check, whatever its
        // extension.
        if (in.openedOk() && in.read (start, 4) == 4 && std::memcmp (start, pngSignature, 4) == 0)
            return PngDecoder::loadFile (file, ICOLoader::maxIconSide);

        return {};
    }

    bool isWebAddress (const juce::String& address)
    {
        // Lowercased, so an uppercase scheme still counts; any other scheme, or none, is refused.
        const auto scheme = juce::URL (address).getScheme().toLowerCase();
        return scheme == "http" || scheme == "https";
    }
}

BookmarksPopupPage::BookmarksPopupPage()
{
    // Called first so the labels get their fonts and colours before they are shown; it does
    // nothing while there is no palette.
    lookAndFeelChanged();

    headingLabel.setText ("NEW BOOKMARK", juce::dontSendNotification);
    addAndMakeVisible (headingLabel);

    dismissButton.onClick = [this] { closePage(); };
    addAndMakeVisible (dismissButton);

    addAndMakeVisible (spinner);
    spinner.start();

    urlLabel.setEditable (true, false, false);
    urlLabel.getProperties().set ("useLowerCase", true);
    urlLabel.onEditorShow = [this] { urlEditorShown(); };
    addAndMakeVisible (urlLabel);

    addButton.onClick = [this]
    {
        // The path is set only by showIcon after a successful decode; until then the bookmark gets
        // an empty File.
        settings->addBookmark (urlLabel.getText(),
                               faviconPath.isNotEmpty() ? juce::File (faviconPath) : juce::File());
    };
    addAndMakeVisible (addButton);

    // Cancel goes through the dismiss button, so both close the page the same way.
    cancelButton.onClick = [this] { dismissButton.triggerClick(); };
    addAndMakeVisible (cancelButton);
}

BookmarksPopupPage::~BookmarksPopupPage() = default;

void BookmarksPopupPage::open (EditorPageBase& popups, KVWebViewer& browser, const juce::String& pageAddress)
{
    // The new page is looked up again by name; the first page named popupName that casts to
    // BookmarksPopupPage is taken.
    popups.createPopupPage<BookmarksPopupPage> (popupName, getPopupBounds);

    BookmarksPopupPage* popup = nullptr;

    for (int i = 0; i < popups.getNumPopupPages() && popup == nullptr; ++i)
        if (auto* page = popups.getPopupPage (i); page != nullptr && page->getName() == popupName)
            popup = dynamic_cast<BookmarksPopupPage*> (page);

    if (popup == nullptr)
        return;

    popup->urlLabel.setText (browser.getNativeView() != nullptr ? pageAddress : juce::String(),
                             juce::dontSendNotification);

    // The answer may arrive after the popup has closed; the weak reference then yields null and
    // the address is dropped.
    browser.getCurrentPageFavicon ([weakPopup = juce::WeakReference<BookmarksPopupPage> (popup)] (std::string address)
    {
        if (auto* p = weakPopup.get())
            p->provideFaviconUrl (juce::String (juce::CharPointer_UTF8 (address.c_str())));
    });
}

juce::Rectangle<int> BookmarksPopupPage::getPopupBounds (juce::Rectangle<int> window)
{
    // Example: a 1000 x 550 window gives dx = 200 and dy = (int) (550 / 2.75) = 200, so the popup
    // is 600 x 150, inset 200 on each side.
    const auto w = window.getWidth(), h = window.getHeight();
    const auto dx = w / 5;
    const auto dy = (int) ((double) h / 2.75);
    return { window.getX() + dx, window.getY() + dy, juce::jmax (w - 2 * dx, 0), juce::jmax (h - 2 * dy, 0) };
}

void BookmarksPopupPage::provideFaviconUrl (const juce::String& address)
{
    // The page chooses the icon's address: only web addresses go to the cache's downloader.
    if (address.isEmpty() || ! isWebAddress (address))
        return;

    // The weak reference is carried into the posted call too, so a popup deleted before the
    // download ends, or before that call runs, is skipped.
    assets->downloadFavicon (juce::URL (address), [weakThis = juce::WeakReference<BookmarksPopupPage> (this)] (juce::File file)
    {
        // Possibly on a download thread: nothing of the popup is touched here.
        juce::MessageManager::callAsync ([weakThis, file]
        {
            if (auto* popup = weakThis.get())
                popup->showIcon (file);
        });
    });
}

void BookmarksPopupPage::showIcon (const juce::File& iconFile)
{
    // An empty path or a missing file leaves the spinner turning.
    if (iconFile.getFullPathName().isEmpty() || ! iconFile.existsAsFile())
        return;

    auto image = decodeIcon (iconFile);

    // A file that decodes to nothing also leaves the spinner and any earlier icon in place.
    if (! image.isValid())
        return;

    // The path is recorded only together with a valid image, so ADD stores the icon that is shown.
    faviconPath = iconFile.getFullPathName();
    faviconImage = image;
    faviconLoaded = true;
    // The spinner keeps its bounds after it is hidden, because paint draws the icon into them.
    spinner.stopTimer();
    spinner.setVisible (false);
    repaint();
}

void BookmarksPopupPage::urlEditorShown()
{
    if (auto* editor = urlLabel.getCurrentTextEditor())
    {
        if (palette != nullptr)
        {
            // The selection highlight is the accent colour at half alpha.
            editor->setColour (juce::TextEditor::highlightColourId, palette->accentColour.withAlpha ((juce::uint8) 0x80));
            editor->setColour (juce::CaretComponent::caretColourId, palette->accentColour);
        }

        editor->setJustification (juce::Justification::centredLeft);
    }
}

void BookmarksPopupPage::lookAndFeelChanged()
{
    PopupPage::lookAndFeelChanged();

    if (palette == nullptr)
        return;

    headingLabel.setFont (palette->mainFont);
    urlLabel.setLookAndFeel (palette);

    const auto background = palette->backgroundColour;
    // Each channel is divided by 1.4, e.g. 140 becomes 100; alpha is kept.
    const auto darken = [] (juce::uint8 v) { return (juce::uint8) ((double) v / 1.4); };
    urlLabel.setColour (juce::Label::backgroundColourId,
                        juce::Colour (darken (background.getRed()), darken (background.getGreen()),
                                      darken (background.getBlue()), background.getAlpha()));
    urlLabel.setFont (palette->mainFont);
    urlLabel.setColour (juce::Label::textColourId, palette->brightTextColour);
    urlLabel.setColour (juce::Label::textWhenEditingColourId, palette->brightTextColour);
    urlLabel.setColour (juce::Label::outlineColourId, palette->outlineColour);
    urlLabel.setColour (juce::Label::outlineWhenEditingColourId, palette->accentColour.withAlpha ((juce::uint8) 0));
    // Relaying out reapplies FontScale::scale to the heading after its font was replaced.
    resized();
}

void BookmarksPopupPage::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);

    // The icon is stretched into the spinner's square, whatever the image's own proportions.
    if (faviconLoaded && faviconImage.getWidth() > 0 && faviconImage.getHeight() > 0)
        g.drawImage (faviconImage, spinner.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void BookmarksPopupPage::resized()
{
    // Example: 600 x 150 gives margins 10 and 2, an inner area of 580 x 146, and a title row 50
    // high, since H / 12 is raised to 50.
    const auto W = getWidth(), H = getHeight();
    const auto mx = W / 60, my = H / 60;
    const auto iw = juce::jmax (W - 2 * mx, 0), ih = juce::jmax (H - 2 * my, 0);

    const auto th = juce::jmin (ih, juce::jmax (H / 12, 50));
    const auto c = juce::jmin (iw, th);
    dismissButton.setBounds (mx + iw - c, my, c, th);
    headingLabel.setBorderSize ({});
    headingLabel.setBounds (mx, my, iw - c, th);
    FontScale::scale (headingLabel, 0.8);

    // The area below the title loses a thirtieth; the buttons take a quarter of the rest but at
    // least 50. With 96 left: r = 93, bh = 50, g = 43, so both buttons are 288 wide at y = 95.
    auto r = ih - th;
    r = juce::jmax (r - r / 30, 0);
    const auto bh = juce::jmin (r, juce::jmax (r / 4, 50));
    const auto g = r - bh;
    const auto by = my + th + g;
    const auto half = iw / 2;
    addButton.setBounds (mx + iw - half + my, by, juce::jmax (half - my, 0), bh);
    cancelButton.setBounds (mx, by, juce::jmax (iw - half - my, 0), bh);

    // The address row is centred in the gap above the buttons. With g = 43 and H / 7 = 21: m = 22
    // and rh = 21. The spinner is a square of side rh inset by an eighth of it, and the label
    // takes the rest of the row.
    const auto m = g - H / 7;
    const auto rh = juce::jmax (g - 2 * (m / 2), 0);
    const auto ry = my + th + m / 2;
    const auto s = juce::jmin (iw, rh);
    const auto e = rh / 8;
    spinner.setBounds (mx + e, ry + e, juce::jmax (s - 2 * e, 0), juce::jmax (rh - 2 * e, 0));
    urlLabel.setBounds (mx + s, ry, iw - s, rh);
}
