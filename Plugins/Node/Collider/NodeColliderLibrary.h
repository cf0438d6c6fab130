#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the colliders of particles. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeColliderLibrary : public qix::Library
{
public:
    NodeColliderLibrary() = default;
    ~NodeColliderLibrary() override;

    juce::String getName() const override { return "Collider"; }
};

qix::Library* createNodeColliderLibrary();
} // namespace kavel
