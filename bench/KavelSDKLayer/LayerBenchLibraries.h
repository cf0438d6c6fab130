#pragma once

#include "common/SharedLibraries.h"

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

namespace layerbench
{
// The core, graphics and SDK registries, made once for the benchmark
// program whichever benchmark asks first.
inline void ensureSdkLibraries()
{
    static const bool made = [] {
        benchlibraries::declareSdkLibrariesOnce();
        return true;
    }();
    (void)made;
}
} // namespace layerbench
