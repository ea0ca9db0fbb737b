#pragma once

#include <juce_core/juce_core.h>

/*  One mapping of a named POSIX shared-memory object, read-write and shared.

    Opening creates the object when it does not exist yet (sized and zero-filled) or opens the one
    that is there, whatever its size; the mapping covers the object's actual size. Destruction
    unmaps and closes but leaves the name: only the object's owner (the daemon) removes it.
*/
class SharedMemoryRegion
{
public:
    SharedMemoryRegion (const juce::String& posixName, size_t requestedSize);
    ~SharedMemoryRegion();

    /** Start of the mapping, or nullptr when there is none. */
    void* getData() const noexcept { return data; }

    /** Bytes mapped; 0 when there is no mapping. */
    size_t getSize() const noexcept { return size; }

    /** True when this region created the object rather than opened an existing one. */
    bool createdObject() const noexcept { return created; }

    /** Maps the pages of the first numBytes (up to the mapping's size) into this process now, so
        that a real-time thread reading them later does not stop on a page fault at each new page.
        Takes a few milliseconds for a few megabytes: call it where waiting is allowed. */
    void populate (size_t numBytes) const noexcept;

    /** Removes the object's name, so the next opener gets a fresh object. Mappings stay valid. */
    void removeName() const;

private:
    juce::String name;
    int descriptor = -1;
    void* data = nullptr;
    size_t size = 0;
    bool created = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedMemoryRegion)
};
