#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <qix/values/Integer.h>

namespace kavel
{
// A closed circle of radius 1 in the XY plane about the origin, `precision`
// segments long: it starts at (1, 0, 0), runs clockwise seen from +z and
// ends on its first vertex again. "Circle" is its closed polyline, "Circle
// Dots" its vertices without the repeated last one.
class CircleSplineGeometry : public ParametricGeometry
{
public:
    qix::StrictlyPositiveInteger precision{50};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    // The segments built: the precision, at least 3.
    int64_t getNumSegments() const;

    static const char* getUsEnglishDescription() { return "Generates a circle spline."; }

    QIX_CLASS(CircleSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(precision), .attributes = {{"default", "50"}, {"minimum", "3"}}}})
};
} // namespace kavel
