#pragma once

#include <Plugins/Node/Generator/Spline/SplineGeometry.h>

#include <KavelSDK/Type/Interval.h>

#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/vec3.hpp>

#include <cstdint>

namespace kavel
{
// Which of the nine closed curves a knot spline traces.
class KnotType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        knot1 = 0,
        knot2 = 1,
        knot3 = 2,
        knot4 = 3,
        knot5 = 4,
        knot6 = 5,
        knot7 = 6,
        knot8 = 7,
        knot9 = 8
    };

    QIX_ENUMERATION(KnotType, .elements = {{"knot1", knot1},
                                           {"knot2", knot2},
                                           {"knot3", knot3},
                                           {"knot4", knot4},
                                           {"knot5", knot5},
                                           {"knot6", knot6},
                                           {"knot7", knot7},
                                           {"knot8", knot8},
                                           {"knot9", knot9}})
};

// A closed knot of about unit size about the origin, sampled in `precision`
// segments over one turn of its angle (the last vertex repeats the first),
// with unit tangents and the direction frame of each. Its primitives show a
// window of it: `slice` of the curve shifted by `offset`, wrapping past its
// end to its start. "Knot" is that window's polyline, closed when it covers
// the whole curve; "Knot Dots" its vertices but the last.
class KnotSplineGeometry : public ParametricGeometry
{
public:
    KnotSplineGeometry();

    qix::StrictlyPositiveInteger precision{200};
    Interval slice;
    qix::Percentage offset{0.0};
    KnotType knotType;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void buildVertices() override;
    void buildPrimitives() override;

    int64_t getNumSegments() const;

    // The point of the knot of that type at the angle; the origin for a type
    // outside the nine.
    static glm::vec3 evaluateKnot(int64_t type, float theta);

    // The window of the curve, from sample `first` up to `end` (exclusive),
    // counted along a curve of `count` vertices from its start and past its
    // end: (offset + begin) × count and (offset + end) × count, truncated. A
    // window that starts before the curve starts at it, one that ends before
    // it starts is empty, and none is longer than the curve.
    struct Window
    {
        uint64_t first = 0;
        uint64_t end = 0;
    };
    static Window getWindow(uint64_t count, double offset, double begin, double end);

    static const char* getUsEnglishDescription() { return ""; }

private:
    // The curve's vertices in the last build, before the ends an open
    // polyline adds past them.
    uint32_t numCurveVertices = 0;

    QIX_CLASS(KnotSplineGeometry, ParametricGeometry,
              .members = {{QIX_MEMBER(precision), .attributes = {{"default", "200"}, {"minimum", "1"}}},
                          {QIX_MEMBER(slice), .type = "Interval(Percentage)",
                           .attributes = {{"default", "{center = 0.5, size = 1.0, begin = 0.0, end = 1.0}"}}},
                          {QIX_MEMBER(offset), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(knotType)}})
};
} // namespace kavel
