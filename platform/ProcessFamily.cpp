#include "ProcessFamily.h"

#include <unistd.h>

bool ProcessFamily::isOwnProcess (int pid)
{
    const auto self = (int) getpid();
    return pid > 0 && (pid == self || getParentId (pid) == self);
}

int ProcessFamily::getParentId (int pid)
{
    if (pid <= 0)
        return 0;

    const auto stat = juce::File ("/proc").getChildFile (juce::String (pid)).getChildFile ("stat").loadFileAsString();

    // "pid (command) state ppid ...": the command may hold blanks and parentheses, so the
    // fields are read after its last closing parenthesis.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
    return fields.size() >= 2 ? fields[1].getIntValue() : 0;
}
