#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the particle systems and their behaviours. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeParticleLibrary : public qix::Library
{
public:
    NodeParticleLibrary() = default;
    ~NodeParticleLibrary() override;

    juce::String getName() const override { return "Particle"; }
};

qix::Library* createNodeParticleLibrary();
} // namespace kavel
