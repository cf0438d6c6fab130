#include <Plugins/Node/Generator/Spline/SegmentSplineGeometry.h>

#include <KavelSDK/Type/VectorMath.h>

namespace kavel
{
SegmentSplineGeometry::SegmentSplineGeometry()
{
    segment.end.setVector(glm::vec3(1.0f, 0.0f, 0.0f), false);
}

int64_t SegmentSplineGeometry::getNumSegments() const
{
    return boundedSplineCount(precision.getValue(), 1);
}

void SegmentSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &segment || variable == &precision)
        invalidate();
}

void SegmentSplineGeometry::buildVertices()
{
    const int64_t n = getNumSegments();
    reserveSplineVertices(*this, static_cast<uint64_t>(n) + 1);
    const glm::vec3 begin = segment.begin.getVector();
    const glm::vec3 along = segment.end.getVector() - begin;
    // Ends that coincide have no direction: the frame of z.
    const DirectionFrame frame = getDirectionFrame(along);
    const auto fn = static_cast<float>(n);
    TangentVertexRun run(*this);
    for (int64_t i = 0; i <= n; ++i)
    {
        const float t = static_cast<float>(i) / fn;
        run.add(begin + along * t, frame.normal, glm::vec2(t, t), along, frame.bitangent);
    }
}

void SegmentSplineGeometry::buildPrimitives()
{
    const auto count = static_cast<uint64_t>(getNumSegments()) + 1;
    beginLineStrip("Segment", count);
    addIndexRun(0, 1, count);
    endPrimitive();
    addPrimitive("Segment Dots", graphics::PrimitiveType::points, count);
    addIndexRun(0, 1, count);
    endPrimitive();
}
} // namespace kavel
