#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node generators: the group and
// reference generators, then one sub-registry per family ("Animation",
// "Points", "Spline", "Mesh"). Torn down in the reverse order: the
// sub-registries by name, last made first, then the classes.
class NodeGeneratorLibrary : public qix::Library
{
public:
    NodeGeneratorLibrary();
    ~NodeGeneratorLibrary() override;

    juce::String getName() const override { return "Generator"; }
};

qix::Library* createNodeGeneratorLibrary();
} // namespace kavel
