#include "DesktopOpener.h"

bool DesktopOpener::openUrl (const juce::URL& url)
{
    const auto address = url.toString (true);

    if (address.isEmpty())
        return false;

    // The handler outlives this call: the child is left running, and JUCE reaps it.
    juce::ChildProcess opener;
    return opener.start (juce::StringArray { "xdg-open", address }, 0);
}
