#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the mesh primitives: the parametric mesh
// generators, the geometries they build and the box's value types, in a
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
