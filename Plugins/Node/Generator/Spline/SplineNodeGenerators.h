#pragma once

// The node generators of the spline geometries: each shows its geometry's
// parameters as its own members (they live in the geometry object) and says
// "lines" to the conversion into a node, which gives the node a line
// renderer. The circle and the rectangle are built at unit size and scaled by
// the generator; the other curves carry their size in their parameters.

#include <Plugins/Node/Generator/Mesh/ParametricMeshGeneratorClass.h>

#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/values/Real.h>

namespace kavel
{
// The unit circle scaled by `radius` in X and Y: a change of radius moves the
// placement transform only, and rebuilds nothing.
class CircleNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    qix::PositiveMeters radius{1.0};

    // scale(radius, radius, 1).
    glm::mat4 getBaseMatrix() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(CircleSplineGeometry)"; }
    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(CircleNodeGenerator, ParametricNodeGenerator, .attributes = {{"mainGeometryType", "\"lines\""}},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "1.0"}}}})
};

// The unit square scaled to `size` about `anchor`, a point in the square's
// own coordinates (its corners at ±0.5): the anchor lands on the origin.
class RectangleNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    RectangleNodeGenerator();

    Size2d size;
    Position3d anchor;

    // scale(width, height, 1) × translate(-anchor).
    glm::mat4 getBaseMatrix() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(RectangleSplineGeometry)"; }
    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(RectangleNodeGenerator, ParametricNodeGenerator, .attributes = {{"mainGeometryType", "\"lines\""}},
              .members = {{QIX_MEMBER(size), .type = "Size2d(PositiveMeters)",
                           .attributes = {{"default", "{width=1.0, height=1.0}"}}},
                          {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.0, y=0.0, z=0.0}"}}}})
};

// The generators without members of their own: their geometry's parameters
// size them.
#define KAVEL_SPLINE_NODE_GENERATOR(Name, Geometry)                                                                    \
    class Name : public ParametricMeshNodeGenerator                                                                    \
    {                                                                                                                  \
    public:                                                                                                            \
        static const char* getBaseExpression() { return "ParametricNodeGenerator(" #Geometry ")"; }                    \
        static const char* getUsEnglishDescription() { return ""; }                                                    \
                                                                                                                       \
        QIX_CLASS(Name, ParametricNodeGenerator, .attributes = {{"mainGeometryType", "\"lines\""}})                    \
    };

KAVEL_SPLINE_NODE_GENERATOR(HelixNodeGenerator, HelixSplineGeometry)
KAVEL_SPLINE_NODE_GENERATOR(StarNodeGenerator, StarSplineGeometry)
KAVEL_SPLINE_NODE_GENERATOR(KnotNodeGenerator, KnotSplineGeometry)
KAVEL_SPLINE_NODE_GENERATOR(FunctionSplineNodeGenerator, FunctionSplineGeometry)
KAVEL_SPLINE_NODE_GENERATOR(SegmentNodeGenerator, SegmentSplineGeometry)

#undef KAVEL_SPLINE_NODE_GENERATOR

// A text drawn as lines. Its geometry's anchor is not shown: it follows the
// justification.
class TextNodeGenerator : public ParametricMeshNodeGenerator
{
public:
    bool isVariableVisible(const qix::Object* variable) const override;
    // A loaded justification keeps the loaded anchor.
    bool load(qix::ObjectImporter& importer) override;

    static const char* getBaseExpression() { return "ParametricNodeGenerator(TextSplineGeometry)"; }
    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(TextNodeGenerator, ParametricNodeGenerator, .attributes = {{"mainGeometryType", "\"lines\""}})
};
} // namespace kavel
