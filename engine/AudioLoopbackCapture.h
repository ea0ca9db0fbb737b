#pragma once

#include "AudioLoopbackImpl.h"

#include <type_traits>
#include <utility>

/*  Owns one capture object and makes sure a running capture is released before the object
    itself (and whatever it maps) goes.
*/
template <typename Impl>
class AudioLoopbackCapture
{
public:
    static_assert (std::is_base_of_v<AudioLoopbackImpl, Impl>, "captures implement AudioLoopbackImpl");

    template <typename... Args>
    explicit AudioLoopbackCapture (Args&&... args)
        : impl (std::forward<Args> (args)...)
    {
    }

    ~AudioLoopbackCapture()
    {
        impl.stopCapture();
    }

    Impl& get() noexcept { return impl; }
    const Impl& get() const noexcept { return impl; }

private:
    Impl impl;

    JUCE_DECLARE_NON_COPYABLE (AudioLoopbackCapture)
};
