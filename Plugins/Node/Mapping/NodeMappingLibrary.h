#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the 3D mappings. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeMappingLibrary : public qix::Library
{
public:
    NodeMappingLibrary() = default;
    ~NodeMappingLibrary() override;

    juce::String getName() const override { return "Mapping"; }
};

qix::Library* createNodeMappingLibrary();
} // namespace kavel
