#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the spline generators. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeGeneratorSplineLibrary : public qix::Library
{
public:
    NodeGeneratorSplineLibrary() = default;
    ~NodeGeneratorSplineLibrary() override;

    juce::String getName() const override { return "Spline"; }
};

qix::Library* createNodeGeneratorSplineLibrary();
} // namespace kavel
