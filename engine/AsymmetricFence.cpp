/*
 * Registers the process for expedited membarrier once at start-up, and picks the fence pair by
 * whether that worked.
 */
#include "AsymmetricFence.h"

#include <atomic>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    bool registerForExpeditedBarriers() noexcept
    {
        return syscall (SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }

    // Settled while the program starts, before any audio thread runs.
    const bool expedited = registerForExpeditedBarriers();
}

void AsymmetricFence::light() noexcept
{
    if (expedited)
        std::atomic_signal_fence (std::memory_order_seq_cst);
    else
        std::atomic_thread_fence (std::memory_order_seq_cst);
}

bool AsymmetricFence::heavy() noexcept
{
    // The expedited command makes every running thread of the process execute a full barrier; if
    // the call fails, this returns false.
    if (expedited)
        return syscall (SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;

    std::atomic_thread_fence (std::memory_order_seq_cst);
    return true;
}
