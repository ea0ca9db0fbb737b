#include "DesktopOpener.h"

#include "ProcessLauncher.h"

bool DesktopOpener::openUrl (const juce::URL& url)
{
    const auto address = url.toString (true);

    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    const auto program = ProcessLauncher::findProgram ("xdg-open");

    if (program == juce::File())
        return false;

    // The launcher passes on no open file but the standard streams (the browser that xdg-open
    // starts may outlive this program and must not hold the link's port) and reaps the child.
    ProcessLauncher launcher;
    return launcher.launch (program, { address });
}
