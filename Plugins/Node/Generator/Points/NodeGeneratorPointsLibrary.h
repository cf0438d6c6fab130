#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the point generators. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeGeneratorPointsLibrary : public qix::Library
{
public:
    NodeGeneratorPointsLibrary() = default;
    ~NodeGeneratorPointsLibrary() override;

    juce::String getName() const override { return "Points"; }
};

qix::Library* createNodeGeneratorPointsLibrary();
} // namespace kavel
