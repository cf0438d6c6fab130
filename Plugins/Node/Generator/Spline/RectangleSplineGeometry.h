#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <qix/values/Integer.h>

namespace kavel
{
// A closed square of side 1 in the XY plane about the origin, each side
// `precision` segments long: it starts at the corner (0.5, 0.5, 0), runs
// clockwise seen from +z down the right side first, and ends on that corner
// again. "Rectangle" is its closed polyline, "Rectangle dots" its vertices
// without the repeated last one.
class RectangleSplineGeometry : public ParametricGeometry
{
public:
    qix::StrictlyPositiveInteger precision{5};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    // The segments of each side built: the four sides within the bound.
    int64_t getNumSideSegments() const;

    static const char* getUsEnglishDescription() { return "Generates a rectangular spline."; }

    QIX_CLASS(RectangleSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(precision), .attributes = {{"default", "5"}}}})
};
} // namespace kavel
