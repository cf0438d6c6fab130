#pragma once

#include <platform/Process.h>

#include <cstdint>

namespace qix
{
// The operating system's id of a thread, held the same way by services,
// models and the notification center.
using ThreadId = uint64_t;

// Names no thread: a service's thread before it runs and, as the thread a
// view registers for with a model, the calling thread.
inline constexpr ThreadId invalidThreadId = 0xDEADDEAD;

inline ThreadId getCurrentThreadId() noexcept
{
    return platform::getCurrentThreadId();
}
} // namespace qix
