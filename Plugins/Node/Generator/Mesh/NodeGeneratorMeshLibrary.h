#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the mesh primitives: the parametric mesh
// generators, the geometries they build, the box's value types and the
// plane and frustum that match a composition's canvas, in a
// fixed order, undeclared last first.
class NodeGeneratorMeshLibrary : public qix::Library
{
public:
    NodeGeneratorMeshLibrary();
    ~NodeGeneratorMeshLibrary() override;

    juce::String getName() const override { return "Mesh"; }
};

qix::Library* createNodeGeneratorMeshLibrary();
} // namespace kavel
