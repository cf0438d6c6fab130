#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the spline generators: the rectangle, helix
// and star, the path splines (the abstract path base, the text, the SVG
// outlines and their converter from SVG files), the knot's type, the knot,
// function, segment and circle, each geometry before its generator;
// undeclared last first.
class NodeGeneratorSplineLibrary : public qix::Library
{
public:
    NodeGeneratorSplineLibrary();
    ~NodeGeneratorSplineLibrary() override;

    juce::String getName() const override { return "Spline"; }
};

qix::Library* createNodeGeneratorSplineLibrary();
} // namespace kavel
