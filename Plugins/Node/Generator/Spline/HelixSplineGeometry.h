#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <KavelSDK/Type/Interval.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// An open spiral about the y axis, `precision` segments long, climbing from
// y = -1 to y = 1 while it turns from `angleBegin` to `angleEnd` (radians)
// and its radius runs from the end bound of `radius` at the bottom towards
// its begin bound at the top. "Helix" is its open polyline, "Helix points"
// its vertices. A precision below 1 is set to 1.
class HelixSplineGeometry : public ParametricGeometry
{
public:
    HelixSplineGeometry();

    qix::StrictlyPositiveInteger precision{1000};
    Interval radius;
    qix::Angle angleBegin{0.0};
    qix::Angle angleEnd{31.415926535897932384626433832795};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    int64_t getNumSegments() const;

    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(HelixSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(precision), .attributes = {{"default", "1000"}}},
                          {QIX_MEMBER(radius), .type = "Interval(Meters)",
                           .attributes = {{"default", "{begin=0.0, end=2.0, center=1.0, size=2.0}"}}},
                          {QIX_MEMBER(angleBegin)},
                          {QIX_MEMBER(angleEnd), .attributes = {{"default", "31.415926535897932384626433832795"}}}})
};
} // namespace kavel
