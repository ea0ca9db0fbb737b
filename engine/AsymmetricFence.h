#pragma once

/*  A full fence split unevenly between a thread that runs often and one that runs rarely.

    Two threads that each store a flag and then load the other's need a full fence between the
    two steps on both sides, and a full fence costs the audio thread tens of cycles on every
    block. Here the frequent side only keeps the compiler from reordering (light), and the rare
    side asks the kernel to run a full fence on every thread of the process (heavy, membarrier):
    together they order the two sides as two full fences would. Where the kernel does not offer
    that, light is a full fence too.
*/
class AsymmetricFence
{
public:
    AsymmetricFence() = delete;

    /** The frequent side's fence, between its store and its load. */
    static void light() noexcept;

    /** The rare side's fence, between its store and its load. False when it could not be made:
        the rare side must then act as if the other side were in the middle of its step. */
    static bool heavy() noexcept;
};
