#pragma once

// The SDK's registries and the node plug-in, made once for the whole
// benchmark program, whichever of its benchmarks runs first.

#include "common/SharedLibraries.h"

#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

namespace nodebench
{
inline void ensureNodeBenchHost()
{
    static const bool made = [] {
        qix::TopLevelLibrary& top = benchlibraries::declareSdkLibrariesOnce();
        benchlibraries::addLibraryOnce(top, "ColorizeFunctionNodeModifier", [] {
            kavel::PluginLibrary* node = kavel::createNodeLibrary();
            node->initialize();
            return node;
        });
        return true;
    }();
    (void)made;
}
} // namespace nodebench
