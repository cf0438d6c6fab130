#include <Plugins/Node/Generator/Spline/StarSplineGeometry.h>

#include <qix/state/TransactionBuilder.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace kavel
{
int64_t StarSplineGeometry::getNumBranches() const
{
    return boundedSplineCount(branchesCount.getValue(), 2, maximumSplineSegments / 2);
}

int64_t StarSplineGeometry::getNumEdgeSegments() const
{
    return boundedSplineCount(precision.getValue(), 1, maximumSplineSegments / (2 * getNumBranches()));
}

void StarSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &branchesCount && branchesCount.getValue() < 2)
    {
        const qix::ScopedVolatileTransaction transaction(&branchesCount);
        branchesCount.setValue(2, true);
    }
    if (innerRadius.getValue() > outerRadius.getValue())
    {
        if (variable == &innerRadius)
        {
            const qix::ScopedVolatileTransaction transaction(&innerRadius);
            innerRadius.setValue(outerRadius.getValue(), true);
        }
        else if (variable == &outerRadius)
        {
            const qix::ScopedVolatileTransaction transaction(&outerRadius);
            outerRadius.setValue(innerRadius.getValue(), true);
        }
    }
    if (variable == &branchesCount || variable == &precision || variable == &innerRadius || variable == &outerRadius)
        invalidate();
}

void StarSplineGeometry::buildVertices()
{
    const int64_t b = getNumBranches();
    const int64_t a = getNumEdgeSegments();
    const int64_t corners = 2 * b;
    const uint64_t count = static_cast<uint64_t>(corners) * static_cast<uint64_t>(a) + 1;
    reserveSplineVertices(*this, count);
    const auto outer = static_cast<float>(outerRadius.getValue());
    const auto inner = static_cast<float>(innerRadius.getValue());
    const auto step = static_cast<float>(splineTwoPi / static_cast<double>(corners));
    // Corners -1 to 2b, so that every corner has both neighbours.
    std::vector<glm::vec3> corner(static_cast<size_t>(corners) + 2);
    for (int64_t k = -1; k <= corners; ++k)
    {
        const float r = k % 2 == 0 ? outer : inner;
        const float angle = -static_cast<float>(k) * step;
        corner[static_cast<size_t>(k + 1)] = glm::vec3(r * std::cos(angle), r * std::sin(angle), 0.0f);
    }
    const auto at = [&corner](int64_t k) { return corner[static_cast<size_t>(k + 1)]; };
    // The perimeter: 2b edges of the length from an inner corner to the
    // next outer one.
    const float edge =
        glm::distance(glm::vec3(inner, 0.0f, 0.0f), glm::vec3(outer * std::cos(step), 0.0f, outer * std::sin(step)));
    const float perimeter = 2.0f * edge * static_cast<float>(b);
    const auto fa = static_cast<float>(a);
    const auto fcount = static_cast<float>(count);
    TangentVertexRun run(*this);
    for (int64_t k = 0; k < corners; ++k)
    {
        const glm::vec3 from = at(k);
        const glm::vec3 along = at(k + 1) - from;
        const glm::vec3 edgeTangent = splineDirection(along) * perimeter;
        const glm::vec3 cornerTangent = splineDirection(at(k + 1) - at(k - 1)) * perimeter;
        const glm::vec3 edgeBitangent = splineDirection(glm::cross(splineUp, edgeTangent));
        const glm::vec3 cornerBitangent = splineDirection(glm::cross(splineUp, cornerTangent));
        for (int64_t j = 0; j < a; ++j)
        {
            const bool isCorner = j == 0;
            const float f = static_cast<float>(k * a + j) / fcount;
            run.add(from + along * (static_cast<float>(j) / fa), splineUp, glm::vec2(f, f),
                    isCorner ? cornerTangent : edgeTangent, isCorner ? cornerBitangent : edgeBitangent);
        }
    }
    const glm::vec3 closing(0.0f, -perimeter, 0.0f);
    run.add(glm::vec3(outer, 0.0f, 0.0f), splineUp, glm::vec2(1.0f, 1.0f), closing,
            splineDirection(glm::cross(splineUp, closing)));
}

void StarSplineGeometry::buildPrimitives()
{
    const uint64_t corners = 2 * static_cast<uint64_t>(getNumBranches()) * static_cast<uint64_t>(getNumEdgeSegments());
    addPrimitive("Star dots", graphics::PrimitiveType::points, corners);
    addIndexRun(0, 1, corners);
    beginLineStrip("Star", corners + 1);
    addIndexRun(0, 1, corners + 1);
    endClosedLineStrip();
}
} // namespace kavel
