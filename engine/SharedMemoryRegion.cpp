#include "SharedMemoryRegion.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

SharedMemoryRegion::SharedMemoryRegion (const juce::String& posixName, size_t requestedSize)
    : name (posixName)
{
    descriptor = shm_open (name.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL, 0600);

    if (descriptor >= 0)
    {
        created = true;

        if (ftruncate (descriptor, (off_t) requestedSize) != 0)
            return;
    }
    else
    {
        // Somebody made it first (or made it between our two calls).
        descriptor = shm_open (name.toRawUTF8(), O_RDWR | O_CREAT, 0600);

        if (descriptor < 0)
            return;
    }

    struct stat info {};

    if (fstat (descriptor, &info) != 0 || info.st_size <= 0)
        return;

    auto* mapping = mmap (nullptr, (size_t) info.st_size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);

    if (mapping == MAP_FAILED)
        return;

    // A freshly sized object reads as zeros (ftruncate's promise), so it needs no fill.
    data = mapping;
    size = (size_t) info.st_size;
}

SharedMemoryRegion::~SharedMemoryRegion()
{
    if (data != nullptr)
        munmap (data, size);

    if (descriptor >= 0)
        close (descriptor);
}

void SharedMemoryRegion::populate (size_t numBytes) const noexcept
{
    numBytes = std::min (numBytes, size);

    if (data == nullptr || numBytes == 0 || madvise (data, numBytes, MADV_POPULATE_READ) == 0)
        return;

    // A kernel older than 5.14 has no populate advice: reading one byte of each page does the same.
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    const auto* bytes = static_cast<const volatile char*> (data);

    for (size_t offset = 0; offset < numBytes; offset += pageSize)
        (void) bytes[offset];
}

void SharedMemoryRegion::removeName() const
{
    shm_unlink (name.toRawUTF8());
}
