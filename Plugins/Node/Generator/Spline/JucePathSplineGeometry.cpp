#include <Plugins/Node/Generator/Spline/JucePathSplineGeometry.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
namespace
{
glm::vec2 pathDirection(const glm::vec2& v)
{
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length))
        return glm::vec2(0.0f);
    return v / length;
}

// Appends points to the last polyline, after the points that cut its edge
// from the previous point into pieces of at most maxDistance; false once the
// build holds as many points as it may. The polylines of the previous build
// lend their storage to the new ones.
class PolylineWriter
{
public:
    PolylineWriter(std::vector<JucePathSplineGeometry::Polyline>& written, float longestEdge)
        : polylines(written), maxDistance(longestEdge)
    {
    }

    ~PolylineWriter() { polylines.resize(used); }

    void startPolyline()
    {
        if (used == polylines.size())
            polylines.emplace_back();
        current = &polylines[used++];
        current->points.clear();
        current->length = 0.0f;
        current->closed = false;
    }

    void close() { current->closed = true; }

    bool append(const glm::vec2& p)
    {
        auto& points = current->points;
        if (maxDistance > 0.0f && !points.empty())
        {
            const glm::vec2 previous = points.back().position;
            const double n = std::ceil(static_cast<double>(glm::distance(p, previous)) / maxDistance);
            if (n > 1.0)
            {
                // Only as many as the build still takes; a NaN edge is not cut.
                const double room = static_cast<double>(JucePathSplineGeometry::maximumPathPoints - count);
                const auto pieces = static_cast<int64_t>(std::min(n, room + 1.0));
                for (int64_t k = 1; k < pieces; ++k)
                    points.push_back(
                        {previous + (p - previous) * (static_cast<float>(k) / static_cast<float>(n)), glm::vec2(0.0f)});
                count += static_cast<size_t>(std::max<int64_t>(pieces - 1, 0));
            }
        }
        if (count >= JucePathSplineGeometry::maximumPathPoints)
            return false;
        points.push_back({p, glm::vec2(0.0f)});
        return ++count < JucePathSplineGeometry::maximumPathPoints;
    }

    bool hasPolyline() const noexcept { return current != nullptr; }

private:
    std::vector<JucePathSplineGeometry::Polyline>& polylines;
    const float maxDistance;
    JucePathSplineGeometry::Polyline* current = nullptr;
    size_t used = 0;
    size_t count = 0;
};
} // namespace

JucePathSplineGeometry::JucePathSplineGeometry() = default;

void JucePathSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &maxDeviation || variable == &maxDistance || variable == &anchor || variable == &enableGroupId)
        invalidate();
}

void JucePathSplineGeometry::setPathDirty()
{
    pathDirty = true;
    invalidate();
}

void JucePathSplineGeometry::flattenPath()
{
    const juce::Rectangle<float> bounds = path.getBounds();
    const float x0 = bounds.getX();
    const float y0 = bounds.getY();
    const float h = bounds.getHeight();
    const float s = getScale();
    const glm::vec2 fraction = anchor.getPoint();
    const float ax = bounds.getWidth() * fraction.x;
    const float ay = h * fraction.y;
    const auto tolerance = static_cast<float>(maxDeviation.getValue() / static_cast<double>(s));
    const auto place = [&](float x, float y) { return glm::vec2((x - x0 - ax) * s, (h - (y - y0) - ay) * s); };

    PolylineWriter writer(polylines, static_cast<float>(maxDistance.getValue()));
    juce::PathFlatteningIterator segment(path, juce::AffineTransform(), tolerance);
    while (segment.next())
    {
        if (segment.subPathIndex == -1)
            continue;
        if (segment.subPathIndex == 0 || !writer.hasPolyline())
            writer.startPolyline();
        if (!writer.append(place(segment.x1, segment.y1)))
            break;
        if (segment.closesSubPath || segment.isLastInSubpath())
            if (!writer.append(place(segment.x2, segment.y2)))
                break;
        if (segment.closesSubPath)
            writer.close();
    }
}

void JucePathSplineGeometry::measurePolylines()
{
    size_t count = 0;
    for (const Polyline& polyline : polylines)
        count += polyline.points.size();
    walked.resize(count);
    size_t at = 0;
    for (Polyline& polyline : polylines)
    {
        auto& p = polyline.points;
        const size_t n = p.size();
        // The length along the polyline up to each point.
        float* along = walked.data() + at;
        at += n;
        float length = 0.0f;
        for (size_t i = 0; i < n; ++i)
        {
            if (i > 0)
                length += glm::distance(p[i].position, p[i - 1].position);
            along[i] = length;
        }
        polyline.length = length;
        if (n < 2)
            continue;
        for (size_t i = 1; i + 1 < n; ++i)
            p[i].tangent = pathDirection(p[i + 1].position - p[i - 1].position) * length;
        if (polyline.closed)
        {
            const glm::vec2 ends = pathDirection(p[1].position - p[n - 2].position) * length;
            p[0].tangent = ends;
            p[n - 1].tangent = ends;
        }
        else
        {
            p[0].tangent = pathDirection(p[1].position - p[0].position) * length;
            p[n - 1].tangent = pathDirection(p[n - 1].position - p[n - 2].position) * length;
        }
    }
}

void JucePathSplineGeometry::buildVertices()
{
    if (pathDirty)
    {
        path.clear();
        buildPath(path);
        pathDirty = false;
    }
    flattenPath();
    measurePolylines();

    float total = 0.0f;
    for (const Polyline& polyline : polylines)
        total += polyline.length;
    reserveSplineVertices(*this, walked.size());
    TangentVertexRun run(*this);
    const float* along = walked.data();
    float before = 0.0f;
    for (const Polyline& polyline : polylines)
    {
        const float u = total > 0.0f ? 1.0f / total : 0.0f;
        const float v = polyline.length > 0.0f ? 1.0f / polyline.length : 0.0f;
        for (const Point& point : polyline.points)
        {
            const glm::vec3 tangent(point.tangent, 0.0f);
            // A point alone has no direction along the curve: its bitangent
            // is taken along y.
            const glm::vec3 bitangent = tangent == glm::vec3(0.0f) ? glm::vec3(0.0f, 1.0f, 0.0f)
                                                                   : splineDirection(glm::cross(splineUp, tangent));
            run.add(glm::vec3(point.position, 0.0f), splineUp, glm::vec2((before + *along) * u, *along * v), tangent,
                    bitangent);
            ++along;
        }
        before += polyline.length;
    }
}

void JucePathSplineGeometry::buildPrimitives()
{
    const auto dots = [](const Polyline& polyline) {
        const auto n = static_cast<uint64_t>(polyline.points.size());
        return polyline.closed && n > 0 ? n - 1 : n;
    };
    if (!enableGroupId.getValue())
    {
        uint64_t count = 0;
        for (const Polyline& polyline : polylines)
            count += polyline.points.size();
        beginLineStrip("PathSpline", count);
        uint32_t first = 0;
        for (const Polyline& polyline : polylines)
        {
            addIndexRun(first, 1, polyline.points.size());
            if (polyline.closed)
                restartClosedLineStrip();
            else
                restartPrimitive();
            first += static_cast<uint32_t>(polyline.points.size());
        }
        endPrimitive();
        addPrimitive("Path Dots", graphics::PrimitiveType::points, count);
        first = 0;
        for (const Polyline& polyline : polylines)
        {
            addIndexRun(first, 1, dots(polyline));
            first += static_cast<uint32_t>(polyline.points.size());
        }
        endPrimitive();
        return;
    }
    uint32_t first = 0;
    for (const Polyline& polyline : polylines)
    {
        beginLineStrip("PathSpline", polyline.points.size());
        addIndexRun(first, 1, polyline.points.size());
        if (polyline.closed)
            endClosedLineStrip();
        else
            endPrimitive();
        first += static_cast<uint32_t>(polyline.points.size());
    }
    first = 0;
    for (const Polyline& polyline : polylines)
    {
        addPrimitive("Path Dots", graphics::PrimitiveType::points, dots(polyline));
        addIndexRun(first, 1, dots(polyline));
        endPrimitive();
        first += static_cast<uint32_t>(polyline.points.size());
    }
}
} // namespace kavel
