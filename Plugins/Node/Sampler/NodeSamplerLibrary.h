#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the position samplers of particles and point generators. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeSamplerLibrary : public qix::Library
{
public:
    NodeSamplerLibrary() = default;
    ~NodeSamplerLibrary() override;

    juce::String getName() const override { return "Sampler"; }
};

qix::Library* createNodeSamplerLibrary();
} // namespace kavel
