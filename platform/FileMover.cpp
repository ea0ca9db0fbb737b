#include "FileMover.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int FileMover::moveWithoutReplacing (const juce::File& source, const juce::File& target)
{
    const auto sourcePath = source.getFullPathName();
    const auto targetPath = target.getFullPathName();
    const auto* from = sourcePath.toRawUTF8();
    const auto* to = targetPath.toRawUTF8();

    // One atomic step that fails when the target exists (JUCE's move would delete it first).
    if (renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL)
        return errno;

    if (link (from, to) != 0)
        return errno;

    if (unlink (from) == 0)
        return 0;

    const auto reason = errno;
    unlink (to);
    return reason;
}
