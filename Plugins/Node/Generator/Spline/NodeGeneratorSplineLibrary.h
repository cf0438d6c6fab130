#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the spline generators: the rectangle, helix
// and star, the knot's type, the knot, function, segment and circle, each
// geometry before its generator; undeclared last first. The path, text and
// SVG splines join it between the star and the knot type as they are built.
class NodeGeneratorSplineLibrary : public qix::Library
{
public:
    NodeGeneratorSplineLibrary();
    ~NodeGeneratorSplineLibrary() override;

    juce::String getName() const override { return "Spline"; }
};

qix::Library* createNodeGeneratorSplineLibrary();
} // namespace kavel
