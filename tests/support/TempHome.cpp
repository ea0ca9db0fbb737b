/*
 * Points HOME at a new hidden temporary folder for the object's lifetime, then puts back the
 * earlier HOME, or unsets it when there was none, and deletes the folder.
 */
#include "TempHome.h"

#include <cstdlib>

TempHome::TempHome()
    : folder ("home", juce::TemporaryFile::useHiddenFile)
{
    folder.getFile().createDirectory();

    if (const auto* home = std::getenv ("HOME"))
    {
        previousHome = home;
        hadHome = true;
    }

    setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    if (hadHome)
        setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        unsetenv ("HOME");

    folder.getFile().deleteRecursively();
}
