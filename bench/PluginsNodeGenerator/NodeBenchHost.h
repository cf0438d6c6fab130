#pragma once

// The SDK's registries and the node plug-in, made once for the whole
// benchmark program, whichever of its benchmarks runs first.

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
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        top.addSubLibrary(node);
        return true;
    }();
    (void)made;
}
} // namespace nodebench
