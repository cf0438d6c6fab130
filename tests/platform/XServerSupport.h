#pragma once

#include <platform/GlxGraphics.h>

namespace platform::glx
{
// An X server started without -noreset resets whenever its last client
// leaves, and refuses connections meanwhile: one connection stays open for
// the whole program.
inline const Display& keepServerUp()
{
    static Display keeper;
    return keeper;
}
} // namespace platform::glx
