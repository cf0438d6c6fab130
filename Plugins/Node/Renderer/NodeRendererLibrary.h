#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node renderers and their surface components. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeRendererLibrary : public qix::Library
{
public:
    NodeRendererLibrary() = default;
    ~NodeRendererLibrary() override;

    juce::String getName() const override { return "Renderer"; }
};

qix::Library* createNodeRendererLibrary();
} // namespace kavel
