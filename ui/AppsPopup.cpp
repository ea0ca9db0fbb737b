/*
 * Builds the application list once, in the constructor. listApplications asks the sound server for
 * its clients' process ids and keeps one named record per process; the constructor then sorts
 * those records by display name and adds them to the drop-down after the browser entry. A change
 * of selection goes through choiceChanged to appSelected, together with the matching record. open
 * creates the popup through the page base, finds it again by name and hands it the callback, and
 * getPopupBounds places it over the window.
 */
#include "AppsPopup.h"

#include <Palette.h>
#include <ProcessFamily.h>
#include <SoundClientList.h>

#include <algorithm>
#include <vector>

AppsPopup::Sources::Sources() = default;

AppsPopup::AppsPopup (int selectedId, Sources sources)
{
    titleLabel.setText ("Record Desktop Apps", juce::dontSendNotification);
    addAndMakeVisible (appBox);
    appBox.onChange = [this] { choiceChanged(); };

    listApplications (sources);

    // Pointers into the map stay valid while the map is unchanged, so sorting them avoids copying
    // the records.
    std::vector<const DesktopAppInfo*> sorted;

    for (const auto& entry : apps)
        sorted.push_back (&entry.second);

    // juce::String::compare is case-sensitive, so names beginning with capitals sort before
    // lower-case ones.
    std::sort (sorted.begin(), sorted.end(), [] (const auto* a, const auto* b)
    {
        return a->displayName.compare (b->displayName) < 0;
    });

    appBox.addItem (browserEntryText, browserItemId);

    // Process id 0 is skipped because a combo box cannot take item id 0.
    for (const auto* app : sorted)
        if (app->pid != 0)
            appBox.getRootMenu()->addItem (app->pid, app->displayName, true, false, app->icon);

    // A selectedId that matches no entry leaves nothing selected.
    appBox.setSelectedId (selectedId, juce::dontSendNotification);
}

AppsPopup::~AppsPopup() = default;

void AppsPopup::listApplications (const Sources& sources)
{
    SoundClientList clients (sources.soundServer);
    const auto pids = clients.getProcessIds();

    // An empty optional means the server gave no list, and the popup then offers only the browser.
    if (! pids.has_value())
    {
        juce::Logger::writeToLog ("Desktop applications cannot be listed: the sound server " + clients.getLastError());
        return;
    }

    const AppInfoHelper helper (sources.appInfo);

    for (const auto pid : *pids)
    {
        // An id the server reports more than once is kept only once.
        if (ProcessFamily::isOwnProcess (pid) || apps.count (pid) != 0)
            continue;

        DesktopAppInfo app (pid, helper);

        // Records whose name resolves to "Unknown" are left out.
        if (app.displayName != "Unknown")
            apps.emplace (pid, std::move (app));
    }
}

void AppsPopup::choiceChanged()
{
    if (appSelected == nullptr)
        return;

    const auto id = appBox.getSelectedId();
    const auto found = apps.find (id);
    // The browser's id is not a key in the map, so it is passed a default record.
    appSelected (id, found != apps.end() ? found->second : DesktopAppInfo());
}

int AppsPopup::getSelectedId (int targetPID, int browserPID)
{
    return targetPID == browserPID ? browserItemId : targetPID;
}

AppsPopup* AppsPopup::open (EditorPageBase& popups, int selectedId,
                            std::function<void (int, const DesktopAppInfo&)> onChoice, Sources sources)
{
    popups.createPopupPage<AppsPopup> (popupName, getPopupBounds, selectedId, std::move (sources));

    // Searches from the newest page down for the first page named popupName that is an AppsPopup.
    // The callback is set only after construction, so it is never called while the list is built.
    for (int i = popups.getNumPopupPages(); --i >= 0;)
    {
        if (auto* page = popups.getPopupPage (i); page != nullptr && page->getName() == popupName)
        {
            if (auto* popup = dynamic_cast<AppsPopup*> (page))
            {
                popup->appSelected = std::move (onChoice);
                return popup;
            }
        }
    }

    return nullptr;
}

juce::Rectangle<int> AppsPopup::getPopupBounds (juce::Rectangle<int> window)
{
    const auto w = window.getWidth(), h = window.getHeight();
    // For a 1000 x 800 window at the origin: c = 320, giving x = 200, y = 320 - 53 = 267, width
    // 600 and height 160.
    const auto c = (int) (h / 2.5);
    return { window.getX() + w / 5, window.getY() + c - h / 15,
             juce::jmax (0, w - 2 * (w / 5)), juce::jmax (0, h - 2 * c) };
}

void AppsPopup::paint (juce::Graphics& g)
{
    if (palette == nullptr)
        return;

    g.setColour (palette->backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), palette->cornerRadius);
}

void AppsPopup::resized()
{
    auto area = getLocalBounds();
    createTitleArea (area);

    const auto margin = getWidth() / 20;
    // The combo box sits between margins of a twentieth of the width and is inset by a quarter of
    // the remaining height top and bottom, so it fills the middle half of that height.
    const auto inset = area.getHeight() / 4;
    appBox.setBounds (area.getX() + margin, area.getY() + inset,
                      juce::jmax (0, area.getWidth() - 2 * margin), juce::jmax (0, area.getHeight() - 2 * inset));
}
