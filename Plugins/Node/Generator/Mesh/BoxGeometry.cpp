#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// How a face is laid out: its grid's first and second edges, its centre, the
// precision counts along its two edges (0 x, 1 y, 2 z) and the axis mode that
// leaves it out.
struct BoxFaceLayout
{
    int face;
    glm::vec3 u;
    glm::vec3 v;
    glm::vec3 centre;
    int uCount;
    int vCount;
    int skippedBy;
};

// In the order the vertices are built.
const BoxFaceLayout boxFaceLayouts[] = {
    {BoxGeometry::positiveXFace, {0, 0, -1}, {0, -1, 0}, {0.5f, 0, 0}, 2, 1, AxisWireframe::yZAxisWireframe},
    {BoxGeometry::negativeXFace, {0, 0, 1}, {0, -1, 0}, {-0.5f, 0, 0}, 2, 1, AxisWireframe::yZAxisWireframe},
    {BoxGeometry::positiveZFace, {1, 0, 0}, {0, -1, 0}, {0, 0, 0.5f}, 0, 1, AxisWireframe::xYAxisWireframe},
    {BoxGeometry::negativeZFace, {-1, 0, 0}, {0, -1, 0}, {0, 0, -0.5f}, 0, 1, AxisWireframe::xYAxisWireframe},
    {BoxGeometry::positiveYFace, {1, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}, 0, 2, AxisWireframe::xZAxisWireframe},
    {BoxGeometry::negativeYFace, {1, 0, 0}, {0, 0, -1}, {0, -0.5f, 0}, 0, 2, AxisWireframe::xZAxisWireframe},
};

// The order the primitives are built in.
constexpr int boxPrimitiveOrder[] = {BoxGeometry::negativeZFace, BoxGeometry::positiveZFace,
                                     BoxGeometry::negativeXFace, BoxGeometry::positiveXFace,
                                     BoxGeometry::positiveYFace, BoxGeometry::negativeYFace};

const BoxFaceLayout& findBoxFaceLayout(int face)
{
    for (const BoxFaceLayout& layout : boxFaceLayouts)
        if (layout.face == face)
            return layout;
    return boxFaceLayouts[0];
}

int repairedBoxCount(int64_t count, int below)
{
    if (count < 1)
        return below;
    return static_cast<int>(std::min<int64_t>(count, ParametricGeometry::maximumPrecision));
}
} // namespace

bool rayHitTestUnitCube(const Ray& ray, glm::vec3& hitPosition)
{
    const glm::dvec3 start(ray.start);
    const glm::dvec3 along = glm::dvec3(ray.end) - start;
    const double length = glm::length(along);
    if (!(length > 0.0))
        return false;
    const glm::dvec3 direction = along / length;
    // The crossing nearest the start wins, whichever face it is on; a line
    // along a face's plane crosses that plane nowhere.
    bool found = false;
    double nearest = 0.0;
    glm::dvec3 best(0.0);
    for (int axis = 0; axis < 3; ++axis)
    {
        if (direction[axis] == 0.0)
            continue;
        for (const double side : {0.5, -0.5})
        {
            const double k = (side - start[axis]) / direction[axis];
            const glm::dvec3 crossing = start + k * direction;
            const int a = (axis + 1) % 3;
            const int b = (axis + 2) % 3;
            if (!(crossing[a] >= -0.5 && crossing[a] <= 0.5 && crossing[b] >= -0.5 && crossing[b] <= 0.5))
                continue;
            if (found && !(std::abs(k) < std::abs(nearest)))
                continue;
            found = true;
            nearest = k;
            best = crossing;
            best[axis] = side;
        }
    }
    if (found)
        hitPosition = glm::vec3(best);
    return found;
}

BoxGeometry::BoxGeometry()
    : widthSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0), heightSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
    // Toggling one face is a change of the faces.
    faces.setFlag(PropagateChildrenChanges);
}

glm::ivec3 BoxGeometry::getBoundedCounts(const Precision3d& precision)
{
    return {repairedBoxCount(precision.x.getValue(), 1), repairedBoxCount(precision.y.getValue(), 2),
            repairedBoxCount(precision.z.getValue(), 1)};
}

std::array<glm::vec2, 2> BoxGeometry::getTextureRectangle(int mode, int face)
{
    const auto f = static_cast<float>(face);
    switch (mode)
    {
        case BoxUVMode::horizontalSplit: return {glm::vec2(f / 6.0f, 0.0f), glm::vec2((f + 1.0f) / 6.0f, 1.0f)};
        case BoxUVMode::verticalSplit: return {glm::vec2(0.0f, f / 6.0f), glm::vec2(1.0f, (f + 1.0f) / 6.0f)};
        case BoxUVMode::crossHorizontal: {
            // Four columns by three rows: the side faces along the middle row,
            // +Y above and -Y below the +Z face.
            constexpr float third = 1.0f / 3.0f;
            constexpr float twoThirds = 2.0f / 3.0f;
            switch (face)
            {
                case positiveXFace: return {glm::vec2(0.5f, third), glm::vec2(0.75f, twoThirds)};
                case negativeXFace: return {glm::vec2(0.0f, third), glm::vec2(0.25f, twoThirds)};
                case positiveYFace: return {glm::vec2(0.25f, 0.0f), glm::vec2(0.5f, third)};
                case negativeYFace: return {glm::vec2(0.25f, twoThirds), glm::vec2(0.5f, 1.0f)};
                case positiveZFace: return {glm::vec2(0.25f, third), glm::vec2(0.5f, twoThirds)};
                default: return {glm::vec2(0.75f, third), glm::vec2(1.0f, twoThirds)};
            }
        }
        default: return {glm::vec2(0.0f), glm::vec2(1.0f)};
    }
}

void BoxGeometry::buildVertices()
{
    const glm::ivec3 counts = getBoundedCounts(precision);
    builtCounts = counts;
    const glm::u64vec3 n(static_cast<uint64_t>(counts.x) + 1, static_cast<uint64_t>(counts.y) + 1,
                         static_cast<uint64_t>(counts.z) + 1);
    reserveVertexAttributes(2 * (n.x * n.y + n.z * n.y + n.x * n.z), true, true, true, true, true, false);

    const int mode = static_cast<int>(axisWireframe.getValue());
    const qix::Boolean* flags[6] = {&faces.positiveX, &faces.negativeX, &faces.positiveY,
                                    &faces.negativeY, &faces.positiveZ, &faces.negativeZ};
    const int textureMode = static_cast<int>(uvMode.getValue());
    faceFirstVertices.fill(-1);
    for (const BoxFaceLayout& layout : boxFaceLayouts)
    {
        if (!flags[layout.face]->getValue() || mode == layout.skippedBy)
            continue;
        glm::vec3 u = layout.u;
        glm::vec3 v = layout.v;
        // The tube along Z: the Y faces' rows run along Z as well, which
        // turns their normals inward.
        if (mode == AxisWireframe::xYAxisWireframe && (layout.face == positiveYFace || layout.face == negativeYFace))
        {
            u = glm::vec3(0.0f, 0.0f, 1.0f);
            v = layout.face == positiveYFace ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(-1.0f, 0.0f, 0.0f);
        }
        const std::array<glm::vec2, 2> rectangle = getTextureRectangle(textureMode, layout.face);
        faceFirstVertices[static_cast<size_t>(layout.face)] =
            addVertexGrid(u, v, rectangle[0], rectangle[1], static_cast<uint32_t>(n[layout.uCount]),
                          static_cast<uint32_t>(n[layout.vCount]), layout.centre, false);
    }
}

void BoxGeometry::buildPrimitives()
{
    const double wb = widthSlice.getBeginValue();
    const double we = widthSlice.getEndValue();
    const double hb = heightSlice.getBeginValue();
    const double he = heightSlice.getEndValue();
    const auto w = static_cast<int32_t>(wireframe.getValue());
    for (const int face : boxPrimitiveOrder)
    {
        const int64_t first = faceFirstVertices[static_cast<size_t>(face)];
        if (first < 0)
            continue;
        const BoxFaceLayout& layout = findBoxFaceLayout(face);
        // The +Z and -X faces run their first edge against +X and +Z: their
        // columns are taken mirrored, so that a slice keeps the same band of
        // the box on opposite faces.
        const bool mirrored = face == positiveZFace || face == negativeXFace;
        addGridPrimitives(static_cast<uint32_t>(builtCounts[layout.uCount] + 1),
                          static_cast<uint32_t>(builtCounts[layout.vCount] + 1), static_cast<uint32_t>(first), w,
                          mirrored ? 1.0 - we : wb, mirrored ? 1.0 - wb : we, hb, he, false);
    }
}

BoundingBox BoxGeometry::getBoundingBox()
{
    return {glm::vec3(-0.5f), glm::vec3(0.5f)};
}

BoundingSphere BoxGeometry::getBoundingSphere()
{
    return {glm::vec3(0.0f), 0.8660254f};
}

bool BoxGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    return rayHitTestUnitCube(ray, hitPosition);
}

qix::Boolean* BoxGeometry::findLegacyFace(const juce::String& name)
{
    if (name == "right")
        return &faces.positiveX;
    if (name == "left")
        return &faces.negativeX;
    if (name == "top")
        return &faces.positiveY;
    if (name == "bottom")
        return &faces.negativeY;
    if (name == "front")
        return &faces.positiveZ;
    if (name == "back")
        return &faces.negativeZ;
    return nullptr;
}

bool BoxGeometry::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (qix::Boolean* face = findLegacyFace(name))
        return importer.importVariable(name, *face);
    return ParametricGeometry::loadVariable(importer, name);
}

void BoxGeometry::repairPrecision()
{
    const auto needsRepair = [](int64_t count) { return count < 1 || count > maximumPrecision; };
    if (!needsRepair(precision.x.getValue()) && !needsRepair(precision.y.getValue())
        && !needsRepair(precision.z.getValue()))
        return;
    const qix::ScopedVolatileTransaction transaction(&precision);
    // Each count on its own: a uniform precision would copy the first repair
    // onto the others.
    const qix::ScopedAssignment assignment(precision);
    const glm::ivec3 bounded = getBoundedCounts(precision);
    if (precision.x.getValue() != bounded.x)
        precision.x.setValue(bounded.x, true);
    if (precision.y.getValue() != bounded.y)
        precision.y.setValue(bounded.y, true);
    if (precision.z.getValue() != bounded.z)
        precision.z.setValue(bounded.z, true);
}

void BoxGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision || variable == &faces || variable == &wireframe || variable == &axisWireframe
        || variable == &uvMode)
    {
        repairPrecision();
        invalidate();
    }
    else if (variable == &widthSlice || variable == &heightSlice)
        ParametricGeometry::invalidate();
}
} // namespace kavel
