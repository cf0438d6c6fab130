#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <KavelSDK/Type/Shapes.h>

#include <qix/values/Integer.h>

namespace kavel
{
// The straight segment from `segment.begin` to `segment.end`, in
// `precision` even steps; its tangent is the segment itself and every
// vertex shares the segment's direction frame. "Segment" is its open
// polyline, "Segment Dots" its vertices.
class SegmentSplineGeometry : public ParametricGeometry
{
public:
    SegmentSplineGeometry();

    Segment3d segment;
    qix::StrictlyPositiveInteger precision{1};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    int64_t getNumSegments() const;

    static const char* getUsEnglishDescription() { return ""; }

    QIX_CLASS(SegmentSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(segment),
                           .attributes = {{"default", "{begin={x=0.0, y=0.0, z=0.0}, end={x=1.0, y=0.0, z=0.0}}"}}},
                          {QIX_MEMBER(precision), .attributes = {{"default", "1"}}}})
};
} // namespace kavel
