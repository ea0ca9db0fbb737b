#pragma once

#include <AppInfoHelper.h>
#include <DesktopAppInfo.h>
#include <EditorPageBase.h>
#include <PopupPage.h>

#include <functional>
#include <map>

/*  The popup "Record Desktop Apps": one drop-down list of the embedded browser and every
    running application that uses the sound server, sorted by name, each with its icon. Choosing
    an entry calls appSelected; the main window makes that process the capture target.

    The browser's entry has the item id browserItemId, which no process id can take; every
    application's item id is its process id. This program's own processes (itself, its capture
    daemon, its web processes) are never listed, nor processes without a known name.

    The list is built once, when the popup is made; a sound server that cannot be reached
    within about a second leaves only the browser, with one log line.
*/
class AppsPopup : public PopupPage
{
public:
    /** Where the list comes from; tests give their own server and desktop entries. */
    struct Sources
    {
        Sources();

        juce::String soundServer;   ///< empty: the default server
        AppInfoHelper::Locations appInfo = AppInfoHelper::Locations::system();
    };

    /** Builds the list and selects selectedId without a change notification. */
    explicit AppsPopup (int selectedId, Sources sources = {});
    ~AppsPopup() override;

    /** The entry to show selected when the popup opens: the browser's when the capture target
        is the browser's process, else the target's. */
    static int getSelectedId (int targetPID, int browserPID);

    /** Opens the popup over the main window's popup stack and hands choices to onChoice.
        Returns the popup, or null when the window has no popup host. */
    static AppsPopup* open (EditorPageBase& popups, int selectedId,
                            std::function<void (int, const DesktopAppInfo&)> onChoice, Sources sources = {});

    /** The popup's bounds in a main window with the given local bounds. */
    static juce::Rectangle<int> getPopupBounds (juce::Rectangle<int> window);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called with the chosen item id and its application (a default record, pid 0, for the
        browser). */
    std::function<void (int, const DesktopAppInfo&)> appSelected;

    juce::ComboBox appBox;
    std::map<int, DesktopAppInfo> apps;

    static constexpr int browserItemId = -1;
    static constexpr const char* popupName = "appsPage";
    static constexpr const char* browserEntryText = "Quorvantel Browser";

private:
    void listApplications (const Sources&);
    void choiceChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppsPopup)
};
