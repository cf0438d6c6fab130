#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the 3D placements. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodePlacementLibrary : public qix::Library
{
public:
    NodePlacementLibrary() = default;
    ~NodePlacementLibrary() override;

    juce::String getName() const override { return "Placement"; }
};

qix::Library* createNodePlacementLibrary();
} // namespace kavel
