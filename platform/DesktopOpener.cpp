#include "DesktopOpener.h"

#include "ProcessLauncher.h"

#include <unistd.h>

namespace
{
    // Where execvp would look: the search path's absolute folders, or the usual ones without it.
    juce::File findProgram (const juce::String& name)
    {
        const auto* searchPath = std::getenv ("PATH");
        const auto folders = juce::StringArray::fromTokens (searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin",
                                                            ":", {});

        for (auto& folder : folders)
        {
            if (! juce::File::isAbsolutePath (folder))
                continue;

            const auto candidate = juce::File (folder).getChildFile (name);

            if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
        }

        return {};
    }
}

bool DesktopOpener::openUrl (const juce::URL& url)
{
    const auto address = url.toString (true);

    if (address.isEmpty() || address.startsWithChar ('-'))
        return false;

    const auto program = findProgram ("xdg-open");

    if (program == juce::File())
        return false;

    // The launcher passes on no open file but the standard streams (the browser that xdg-open
    // starts may outlive this program and must not hold the link's port) and reaps the child.
    ProcessLauncher launcher;
    return launcher.launch (program, { address });
}
