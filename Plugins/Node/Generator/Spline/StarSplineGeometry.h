#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// A closed star in the XY plane about the origin, of `branchesCount` points:
// its corners alternate between `outerRadius` (the first, at (Ro, 0, 0)) and
// `innerRadius`, clockwise seen from +z, each edge `precision` segments
// long; it ends on its first corner again. "Star dots" (its vertices
// without the repeated last one) comes before "Star", its closed polyline.
// Fewer than 2 branches become 2, and an inner radius above the outer one
// gives way to it (or the outer one to it, whichever was just changed), in
// the edit being made.
class StarSplineGeometry : public ParametricGeometry
{
public:
    qix::StrictlyPositiveInteger precision{5};
    qix::PositiveMeters innerRadius{0.5};
    qix::PositiveMeters outerRadius{1.0};
    qix::StrictlyPositiveInteger branchesCount{6};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    // The branches and the segments of each edge built: 2 × branches ×
    // segments within the bound.
    int64_t getNumBranches() const;
    int64_t getNumEdgeSegments() const;

    static const char* getUsEnglishDescription() { return "Generates a star spline."; }

    QIX_CLASS(StarSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(precision), .attributes = {{"default", "5"}}},
                          {QIX_MEMBER(innerRadius), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(outerRadius), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(branchesCount), .attributes = {{"default", "6"}, {"minimum", "2"}}}})
};
} // namespace kavel
