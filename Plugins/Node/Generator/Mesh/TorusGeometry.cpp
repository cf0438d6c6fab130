#include <Plugins/Node/Generator/Mesh/TorusGeometry.h>
#include <Plugins/Node/Generator/Mesh/MeshCounts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kavel
{
TorusGeometry::TorusGeometry()
    : ringRadiusSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0),
      thicknessSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
    precision.uniform.setValue(false, false);
}

void TorusGeometry::buildVertices()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 3);
    const int nx = p.x;
    const int ny = p.y;
    reserveVertexAttributes(static_cast<uint64_t>(nx + 1) * static_cast<uint64_t>(ny + 1), true, true, true, true, true,
                            false);
    const auto R = static_cast<float>(ringRadius.getValue());
    const auto t = static_cast<float>(thickness.getValue());
    const auto turn = static_cast<float>(twist.getValue());
    const auto offset = static_cast<float>(twistOffset.getValue());
    constexpr auto twoPi = static_cast<float>(6.283185307179586);
    const auto fx = static_cast<float>(nx);
    const auto fy = static_cast<float>(ny);
    // The ring angle and the twist's share of the tube angle depend on the
    // column only: taken once per column, with the same arithmetic.
    const auto columns = static_cast<size_t>(nx) + 1;
    std::vector<float> cosBeta(columns), sinBeta(columns), twistAt(columns);
    for (int j = 0; j <= nx; ++j)
    {
        const auto fj = static_cast<float>(j);
        const float beta = twoPi * fj / fx;
        cosBeta[static_cast<size_t>(j)] = std::cos(beta);
        sinBeta[static_cast<size_t>(j)] = std::sin(beta);
        twistAt[static_cast<size_t>(j)] = turn * fj / fx;
    }
    TangentVertexRun run(*this);
    for (int i = 0; i <= ny; ++i)
    {
        const auto fi = static_cast<float>(i);
        const float tube = twoPi * fi / fy;
        // Without a twist every column of the row has the same tube angle:
        // its sine and cosine are taken again only when the angle changes.
        float alpha = 0.0f;
        float cosA = 0.0f;
        float sinA = 0.0f;
        bool known = false;
        for (int j = 0; j <= nx; ++j)
        {
            const auto c = static_cast<size_t>(j);
            const float next = twistAt[c] + tube + offset;
            if (!known || std::memcmp(&next, &alpha, sizeof(float)) != 0)
            {
                alpha = next;
                cosA = std::cos(alpha);
                sinA = std::sin(alpha);
                known = true;
            }
            const float cosB = cosBeta[c];
            const float sinB = sinBeta[c];
            const float across = R + t * cosA;
            const glm::vec3 position(across * cosB, across * sinB, -t * sinA);
            const glm::vec3 normal(cosA * cosB, cosA * sinB, -sinA);
            const glm::vec3 tangent = (twoPi * across) * glm::vec3(-sinB, cosB, 0.0f);
            const glm::vec3 bitangent = (-twoPi * t) * glm::vec3(sinA * cosB, sinA * sinB, cosA);
            run.add(position, normal, glm::vec2(static_cast<float>(j) / fx, fi / fy), tangent, bitangent);
        }
    }
    run.end();
    numMeshVertices = getNumVertices();
}

void TorusGeometry::buildPrimitives()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 3);
    const int nx = p.x;
    const int ny = p.y;
    const int64_t jS = sliceCount(nx, ringRadiusSlice.getBeginValue());
    const int64_t jE = sliceCount(nx, ringRadiusSlice.getEndValue());
    const int64_t iS = sliceCount(ny, thicknessSlice.getBeginValue());
    const int64_t iE = sliceCount(ny, thicknessSlice.getEndValue());
    const auto row = static_cast<int64_t>(nx) + 1;
    const auto vertex = [row](int64_t i, int64_t j) { return static_cast<uint32_t>(i * row + j); };
    const uint64_t cells = static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny);
    const int32_t mode = static_cast<int32_t>(wireframe.getValue());
    // Only a whole turn comes back to its first position and closes.
    const bool wholeTube = iS == 0 && iE == ny;
    const bool wholeRing = jS == 0 && jE == nx;
    // Indices per row from column jS to jE, per column from row iS to iE.
    const uint64_t stripLength = jE >= jS ? static_cast<uint64_t>(jE - jS + 1) : 0;
    const uint64_t columnLength = iE >= iS ? static_cast<uint64_t>(iE - iS + 1) : 0;
    // Each line's indices, its restart and its closing index.
    const auto lineRoom = [](int64_t lines, uint64_t length) {
        return lines > 0 ? static_cast<uint64_t>(lines) * (length + 2) : 0;
    };

    if (mode == Wireframe::all || mode == Wireframe::onlyOnV)
    {
        beginLineStrip("Torus Vertical Lines", lineRoom(jE - jS, columnLength));
        for (int64_t j = jS; j < jE; ++j)
        {
            addIndexRun(vertex(iS, j), row, columnLength);
            if (wholeTube)
                restartClosedLineStrip();
            else
                restartPrimitive();
        }
        endPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnU)
    {
        beginLineStrip("Torus Horizontal Lines", lineRoom(iE - iS, stripLength));
        for (int64_t i = iS; i < iE; ++i)
        {
            addIndexRun(vertex(i, jS), 1, stripLength);
            if (wholeRing)
                restartClosedLineStrip();
            else
                restartPrimitive();
        }
        endPrimitive();
    }

    const uint64_t strips = iE > iS ? static_cast<uint64_t>(iE - iS) : 0;
    addPrimitive("Torus surface", graphics::PrimitiveType::triangleStrip, strips * (2 * stripLength + 1));
    for (int64_t i = iS; i < iE; ++i)
    {
        addIndexPairs(vertex(i, jS), vertex(i + 1, jS), 1, stripLength);
        restartPrimitive();
    }

    // The whole torus gives each distinct point once; a sliced one keeps its
    // last row or column.
    const int64_t cutU = (jS > 0 || jE < nx) ? 1 : 0;
    const int64_t cutV = (iS > 0 || iE < ny) ? 1 : 0;
    addPrimitive("Points", graphics::PrimitiveType::points, cells);
    const uint64_t pointsPerRow = jE + cutU > jS ? static_cast<uint64_t>(jE + cutU - jS) : 0;
    for (int64_t i = iS; i < iE + cutV; ++i)
        addIndexRun(vertex(i, jS), 1, pointsPerRow);
}

BoundingBox TorusGeometry::getBoundingBox()
{
    const auto R = static_cast<float>(ringRadius.getValue());
    const auto t = static_cast<float>(thickness.getValue());
    return {glm::vec3(-(R + t), -(R + t), -t), glm::vec3(R + t, R + t, t)};
}

BoundingSphere TorusGeometry::getBoundingSphere()
{
    return {glm::vec3(0.0f), static_cast<float>(ringRadius.getValue() + thickness.getValue())};
}

void TorusGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision || variable == &wireframe || variable == &thickness || variable == &ringRadius
        || variable == &twist || variable == &twistOffset)
    {
        boundPrecision(precision, 3);
        invalidate();
    }
    else if (variable == &ringRadiusSlice || variable == &thicknessSlice)
        ParametricGeometry::invalidate();
}
} // namespace kavel
