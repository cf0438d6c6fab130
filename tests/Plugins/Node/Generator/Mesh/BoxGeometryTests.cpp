// The box mesh on the CPU: its faces' grids against a transcription of the
// face table, which faces the flags and the axis modes build, the texture
// layouts, the slices of every face's primitives, the repairs and bounds of
// the precision, the bounding volumes and the ray test, older states.

#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpace.h>
#include <qix/core/View.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::BoxGeometry;
using P = graphics::PrimitiveType;
constexpr uint32_t boxRestart = kavel::GeometryPrimitive::restartIndex;

qix::Ref<BoxGeometry> makeBox()
{
    return plugintest::makeByName<BoxGeometry>("BoxGeometry");
}

// A face as the box lays it out, in the tests' own words: first and second
// edge, centre, the axis (0 x, 1 y, 2 z) whose count sets each edge's
// vertices, the texture face number.
struct BoxFaceRow
{
    const char* name;
    glm::vec3 u;
    glm::vec3 v;
    glm::vec3 centre;
    int uAxis;
    int vAxis;
    int textureFace;
};

// In the order of the vertex buffer.
const BoxFaceRow boxFaceRows[] = {
    {"+X", {0, 0, -1}, {0, -1, 0}, {0.5f, 0, 0}, 2, 1, 0}, {"-X", {0, 0, 1}, {0, -1, 0}, {-0.5f, 0, 0}, 2, 1, 1},
    {"+Z", {1, 0, 0}, {0, -1, 0}, {0, 0, 0.5f}, 0, 1, 4},  {"-Z", {-1, 0, 0}, {0, -1, 0}, {0, 0, -0.5f}, 0, 1, 5},
    {"+Y", {1, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}, 0, 2, 2},   {"-Y", {1, 0, 0}, {0, 0, -1}, {0, -0.5f, 0}, 0, 2, 3},
};

// Checks nu x nv vertices from `first` against the grid of that face.
void expectBoxFaceGrid(BoxGeometry& box, uint32_t first, const glm::vec3& u, const glm::vec3& v,
                       const glm::vec3& centre, uint32_t nu, uint32_t nv, const glm::vec2& uvMin,
                       const glm::vec2& uvMax, const char* name)
{
    SCOPED_TRACE(name);
    const glm::vec3 tangent = (uvMax.x - uvMin.x) * u;
    const glm::vec3 bitangent = (uvMax.y - uvMin.y) * v;
    const glm::vec3 normal = glm::normalize(glm::cross(bitangent, tangent));
    ASSERT_GE(box.getNumVertices(), first + nu * nv);
    for (uint32_t i = 0; i < nv; ++i)
        for (uint32_t j = 0; j < nu; ++j)
        {
            const uint32_t k = first + i * nu + j;
            const float s = static_cast<float>(j) / static_cast<float>(nu - 1);
            const float t = static_cast<float>(i) / static_cast<float>(nv - 1);
            const glm::vec3 position = centre + (s - 0.5f) * u + (t - 0.5f) * v;
            const glm::vec2 uv(uvMin.x + s * (uvMax.x - uvMin.x), uvMin.y + t * (uvMax.y - uvMin.y));
            const auto near3 = [](const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-6f; };
            ASSERT_TRUE(near3((*box.getPositions())[k], position)) << "vertex " << k;
            ASSERT_TRUE(near3((*box.getNormals())[k], normal)) << "vertex " << k;
            ASSERT_TRUE(near3((*box.getTangents())[k], tangent)) << "vertex " << k;
            ASSERT_TRUE(near3((*box.getBitangents())[k], bitangent)) << "vertex " << k;
            ASSERT_LT(glm::length((*box.getTexCoords())[k] - uv), 1e-6f) << "vertex " << k;
        }
}

std::vector<uint32_t> boxIndicesOf(const kavel::GeometryPrimitive& p)
{
    const qix::UInt32Buffer& b = p.indexBuffer;
    return std::vector<uint32_t>(b.getData(), b.getData() + b.getNumElements());
}

// The primitives of that name and type, in order.
std::vector<const kavel::GeometryPrimitive*> boxPrimitives(BoxGeometry& box, const juce::String& name, int32_t type)
{
    std::vector<const kavel::GeometryPrimitive*> found;
    box.getNumTriangles();
    for (int i = 0; i < box.getPrimitives().size(); ++i)
    {
        const kavel::GeometryPrimitive* p = box.getPrimitives()[i];
        if (p->getName() == name && p->type.getValue() == type)
            found.push_back(p);
    }
    return found;
}

// The strips of a primitive, split at the restarts.
std::vector<std::vector<uint32_t>> boxStrips(const kavel::GeometryPrimitive& p)
{
    std::vector<std::vector<uint32_t>> strips(1);
    for (const uint32_t i : boxIndicesOf(p))
    {
        if (i == boxRestart)
            strips.emplace_back();
        else
            strips.back().push_back(i);
    }
    if (strips.back().empty())
        strips.pop_back();
    return strips;
}

// The (row, column) cells a face's "Points" primitive selects.
std::set<std::pair<uint32_t, uint32_t>> boxCells(const kavel::GeometryPrimitive& points, uint32_t first, uint32_t nu)
{
    std::set<std::pair<uint32_t, uint32_t>> cells;
    for (const uint32_t i : boxIndicesOf(points))
        cells.emplace((i - first) / nu, (i - first) % nu);
    return cells;
}

std::set<std::pair<uint32_t, uint32_t>> boxBlock(uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1)
{
    std::set<std::pair<uint32_t, uint32_t>> cells;
    for (uint32_t r = r0; r < r1; ++r)
        for (uint32_t c = c0; c < c1; ++c)
            cells.emplace(r, c);
    return cells;
}

// The primitives' faces, in their order.
constexpr int boxPrimitiveFaces[] = {BoxGeometry::negativeZFace, BoxGeometry::positiveZFace,
                                     BoxGeometry::negativeXFace, BoxGeometry::positiveXFace,
                                     BoxGeometry::positiveYFace, BoxGeometry::negativeYFace};

using BoxMesh = nodeplugintest::NodePluginTest;

TEST_F(BoxMesh, TheDefaultBoxHasSixGridsOfElevenByElevenMatchingTheFaceTable)
{
    qix::Ref<BoxGeometry> box = makeBox();
    ASSERT_NE(box.get(), nullptr);
    EXPECT_EQ(box->getNumVertices(), 0u) << "nothing built before it is asked for";
    ASSERT_EQ(box->getNumTriangles(), 6u * 10 * 10 * 2);
    // 726 on the grids, then the two extrapolated ends of each of the 22
    // polylines of each face, for their adjacency companions.
    EXPECT_EQ(box->getNumVertices(), 726u + 6 * 22 * 2);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(box->getFaceFirstVertex(boxPrimitiveFaces[f]) % 121, 0) << f;

    uint32_t first = 0;
    for (const BoxFaceRow& row : boxFaceRows)
    {
        expectBoxFaceGrid(*box, first, row.u, row.v, row.centre, 11, 11, {0, 0}, {1, 1}, row.name);
        first += 121;
    }
    EXPECT_EQ((*box->getPositions())[0], glm::vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ((*box->getNormals())[0], glm::vec3(1.0f, 0.0f, 0.0f));

    const auto planes = boxPrimitives(*box, "Plane", P::triangleStrip);
    const auto horizontal = boxPrimitives(*box, "Horizontal Lines", P::lineStrip);
    const auto vertical = boxPrimitives(*box, "Vertical Lines", P::lineStrip);
    const auto points = boxPrimitives(*box, "Points", P::points);
    ASSERT_EQ(planes.size(), 6u);
    ASSERT_EQ(horizontal.size(), 6u);
    ASSERT_EQ(vertical.size(), 6u);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(boxPrimitives(*box, "Horizontal Lines", P::lineStripAdjacency).size(), 6u);
    EXPECT_EQ(box->getPrimitives().size(), 36);
    for (size_t f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(f);
        const auto a = static_cast<uint32_t>(box->getFaceFirstVertex(boxPrimitiveFaces[f]));
        const std::vector<uint32_t> plane = boxIndicesOf(*planes[f]);
        ASSERT_EQ(plane.size(), 10u * 23);
        for (uint32_t i = 0; i < 10; ++i)
        {
            for (uint32_t j = 0; j < 11; ++j)
            {
                EXPECT_EQ(plane[i * 23 + 2 * j], a + i * 11 + j);
                EXPECT_EQ(plane[i * 23 + 2 * j + 1], a + (i + 1) * 11 + j);
            }
            EXPECT_EQ(plane[i * 23 + 22], boxRestart);
        }
        const auto rows = boxStrips(*horizontal[f]);
        const auto columns = boxStrips(*vertical[f]);
        ASSERT_EQ(rows.size(), 11u);
        ASSERT_EQ(columns.size(), 11u);
        for (uint32_t k = 0; k < 11; ++k)
            for (uint32_t m = 0; m < 11; ++m)
            {
                EXPECT_EQ(rows[k][m], a + k * 11 + m);
                EXPECT_EQ(columns[k][m], a + m * 11 + k);
            }
        const std::vector<uint32_t> pointIndices = boxIndicesOf(*points[f]);
        ASSERT_EQ(pointIndices.size(), 121u);
        for (uint32_t k = 0; k < 121; ++k)
            EXPECT_EQ(pointIndices[k], a + k);
    }
    // The primitives run -Z, +Z, -X, +X, +Y, -Y over the vertex order +X, -X,
    // +Z, -Z, +Y, -Y.
    const int64_t expectedFirst[] = {363, 242, 121, 0, 484, 605};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(box->getFaceFirstVertex(boxPrimitiveFaces[f]), expectedFirst[f]) << f;
}

TEST_F(BoxMesh, TheFaceFlagsAndTheAxisModesChooseTheFaces)
{
    struct Case
    {
        const char* name;
        const char* offFlags;
        int axis;
        // Vertex-buffer order of the faces built, by index in boxFaceRows.
        std::vector<int> built;
    };
    const Case cases[] = {
        {"negativeX off", "negativeX", kavel::AxisWireframe::completeAxis, {0, 2, 3, 4, 5}},
        {"yZ axis", "", kavel::AxisWireframe::yZAxisWireframe, {2, 3, 4, 5}},
        {"xZ axis", "", kavel::AxisWireframe::xZAxisWireframe, {0, 1, 2, 3}},
        {"xY axis", "", kavel::AxisWireframe::xYAxisWireframe, {0, 1, 4, 5}},
        {"all off",
         "positiveX negativeX positiveY negativeY positiveZ negativeZ",
         kavel::AxisWireframe::completeAxis,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<BoxGeometry> box = makeBox();
        for (const juce::String& flag : juce::StringArray::fromTokens(c.offFlags, " ", ""))
            dynamic_cast<qix::Boolean*>(box->faces.getVariableByName(flag))->setValue(false, true);
        box->axisWireframe.setValue(c.axis);
        box->getNumTriangles();
        if (c.built.empty())
        {
            EXPECT_EQ(box->getNumVertices(), 0u);
            EXPECT_EQ(box->getPrimitives().size(), 0);
            continue;
        }
        EXPECT_EQ(boxPrimitives(*box, "Plane", P::triangleStrip).size(), c.built.size());
        uint32_t first = 0;
        for (const int index : c.built)
        {
            BoxFaceRow row = boxFaceRows[index];
            // The tube along Z: the Y faces' rows run along Z, their normals
            // inward.
            if (c.axis == kavel::AxisWireframe::xYAxisWireframe && index >= 4)
            {
                row.u = {0, 0, 1};
                row.v = index == 4 ? glm::vec3(1, 0, 0) : glm::vec3(-1, 0, 0);
            }
            expectBoxFaceGrid(*box, first, row.u, row.v, row.centre, 11, 11, {0, 0}, {1, 1}, row.name);
            first += 121;
        }
        if (c.axis == kavel::AxisWireframe::xYAxisWireframe)
            EXPECT_EQ((*box->getNormals())[242], glm::vec3(0.0f, -1.0f, 0.0f)) << "the +Y face looks inward";
        if (c.axis == kavel::AxisWireframe::completeAxis)
        {
            EXPECT_EQ(box->getFaceFirstVertex(BoxGeometry::negativeXFace), -1);
            EXPECT_EQ(box->getFaceFirstVertex(BoxGeometry::positiveZFace), 121);
        }
    }
}

TEST_F(BoxMesh, EachTextureLayoutGivesEachFaceItsRectangle)
{
    struct Case
    {
        int mode;
        int face;
        glm::vec2 min;
        glm::vec2 max;
    };
    const Case cases[] = {
        {kavel::BoxUVMode::repeatOnEachFace, BoxGeometry::negativeYFace, {0, 0}, {1, 1}},
        {kavel::BoxUVMode::horizontalSplit, BoxGeometry::positiveZFace, {4.0f / 6, 0}, {5.0f / 6, 1}},
        {kavel::BoxUVMode::horizontalSplit, BoxGeometry::positiveXFace, {0, 0}, {1.0f / 6, 1}},
        {kavel::BoxUVMode::verticalSplit, BoxGeometry::negativeYFace, {0, 3.0f / 6}, {1, 4.0f / 6}},
        {kavel::BoxUVMode::crossHorizontal, BoxGeometry::positiveYFace, {0.25f, 0}, {0.5f, 1.0f / 3}},
        {kavel::BoxUVMode::crossHorizontal, BoxGeometry::negativeZFace, {0.75f, 1.0f / 3}, {1, 2.0f / 3}},
        {kavel::BoxUVMode::crossHorizontal, BoxGeometry::negativeXFace, {0, 1.0f / 3}, {0.25f, 2.0f / 3}},
    };
    const int rowOfFace[6] = {0, 1, 4, 5, 2, 3};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.mode) + " face " + juce::String(c.face));
        qix::Ref<BoxGeometry> box = makeBox();
        box->uvMode.setValue(c.mode);
        box->getNumTriangles();
        const BoxFaceRow& row = boxFaceRows[rowOfFace[c.face]];
        const auto first = static_cast<uint32_t>(box->getFaceFirstVertex(c.face));
        expectBoxFaceGrid(*box, first, row.u, row.v, row.centre, 11, 11, c.min, c.max, row.name);
    }
}

TEST_F(BoxMesh, SlicesKeepTheSameBandOfTheBoxOnEveryFace)
{
    struct Case
    {
        const char* name;
        double wb, we, hb, he;
        // Kept (rows, columns) per face in primitive order -Z, +Z, -X, +X, +Y, -Y.
        std::array<std::array<uint32_t, 4>, 6> blocks;
    };
    const std::array<uint32_t, 4> left = {0, 11, 0, 5};
    const std::array<uint32_t, 4> right = {0, 11, 5, 11};
    const std::array<uint32_t, 4> lower = {5, 11, 0, 11};
    const Case cases[] = {
        // The +Z face and the -X face run against +X and +Z: mirrored.
        {"width 0..0.5", 0.0, 0.5, 0.0, 1.0, {left, right, right, left, left, left}},
        {"height 0.5..1", 0.0, 1.0, 0.5, 1.0, {lower, lower, lower, lower, lower, lower}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<BoxGeometry> box = makeBox();
        box->widthSlice.setBounds(c.wb, c.we);
        box->heightSlice.setBounds(c.hb, c.he);
        const auto points = boxPrimitives(*box, "Points", P::points);
        const auto planes = boxPrimitives(*box, "Plane", P::triangleStrip);
        ASSERT_EQ(points.size(), 6u);
        for (size_t f = 0; f < 6; ++f)
        {
            SCOPED_TRACE(f);
            const auto first = static_cast<uint32_t>(box->getFaceFirstVertex(boxPrimitiveFaces[f]));
            const std::array<uint32_t, 4>& b = c.blocks[f];
            EXPECT_EQ(boxCells(*points[f], first, 11), boxBlock(b[0], b[1], b[2], b[3]));
            // The strip rows pair each kept row with the next one.
            const auto strips = boxStrips(*planes[f]);
            ASSERT_EQ(strips.size(), b[1] - b[0] - 1);
            EXPECT_EQ(strips[0].size(), 2 * (b[3] - b[2]));
            EXPECT_EQ(strips[0][0], first + b[0] * 11 + b[2]);
        }
    }
}

// Notes, for each change of the watched count, whether it came inside a
// volatile edit of its space.
class BoxVolatileLog : public qix::View
{
public:
    explicit BoxVolatileLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~BoxVolatileLog() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    qix::Object& variable;
    std::vector<bool> writes;
};

TEST_F(BoxMesh, CountsBelowOneAreRepairedInAVolatileEditAndLargeOnesBounded)
{
    startServices();
    historytest::HistorySpace space("box");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* box = static_cast<BoxGeometry*>(qix::findClass("BoxGeometry")->createObject());
    space.setRootObject(box, true);
    space.enableTransactions(&sink);
    {
        BoxVolatileLog ys(box->precision.y);
        box->precision.y.setValue(0, false);
        box->precision.z.setValue(0, false);
        box->precision.x.setValue(0, true);
        EXPECT_EQ(box->precision.x.getValue(), 1);
        EXPECT_EQ(box->precision.y.getValue(), 2);
        EXPECT_EQ(box->precision.z.getValue(), 1);
        // The uniform copy of the user's edit, then the repair inside it.
        EXPECT_NE(std::find(ys.writes.begin(), ys.writes.end(), true), ys.writes.end())
            << "the repair forms no undo step of its own";
        // One cell along X and Z, two along Y: 2 x 3, 2 x 3 and 2 x 2 grids.
        EXPECT_EQ(box->getNumTriangles(), 2u * (2 * 2 + 2 * 2 + 1 * 2));
    }
    box->precision.uniform.setValue(false, true);
    box->precision.x.setValue(5000, true);
    EXPECT_EQ(box->precision.x.getValue(), kavel::ParametricGeometry::maximumPrecision);
    EXPECT_EQ(box->precision.y.getValue(), 2);
    // A stored count that no reaction saw is bounded when built.
    box->precision.z.setValue(1000000000, false);
    box->invalidate();
    const uint64_t n = kavel::ParametricGeometry::maximumPrecision + 1;
    EXPECT_EQ(box->getNumTriangles(), 2 * (2 * (n - 1) * 2 + 2 * (n - 1) * 2 + 2 * (n - 1) * (n - 1)));
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(BoxMesh, BoundsAndRaysAreTheUnitCubesWhateverTheFaces)
{
    qix::Ref<BoxGeometry> box = makeBox();
    box->faces.positiveZ.setValue(false, true);
    box->widthSlice.setBounds(0.2, 0.3);
    EXPECT_EQ(box->getBoundingBox().min, glm::vec3(-0.5f));
    EXPECT_EQ(box->getBoundingBox().max, glm::vec3(0.5f));
    EXPECT_EQ(box->getBoundingSphere().centre, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(box->getBoundingSphere().radius, 0.8660254f);

    struct Case
    {
        glm::vec3 start;
        glm::vec3 end;
        bool hits;
        glm::vec3 at;
    };
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, true, {0, 0, 0.5f}},
        // The face nearest the start, not the first tried.
        {{0, 0, -5}, {0, 0, 0}, true, {0, 0, -0.5f}},
        {{0, 0.6f, -3}, {0, 0.6f, 3}, false, {}},
        {{-4, 0.6f, 0}, {4, 0.6f, 0}, false, {}},
        {{-4, 0.1f, 0.2f}, {4, 0.1f, 0.2f}, true, {-0.5f, 0.1f, 0.2f}},
        {{3, 0.2f, -0.1f}, {2, 0.2f, -0.1f}, true, {0.5f, 0.2f, -0.1f}},
        {{0.1f, 7, 0.1f}, {0.1f, 6, 0.1f}, true, {0.1f, 0.5f, 0.1f}},
        // The whole line counts, behind the start as well.
        {{0.1f, 7, 0.1f}, {0.1f, 8, 0.1f}, true, {0.1f, 0.5f, 0.1f}},
        {{0, 0, 0}, {0, 0, 0}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.start.x) + " " + juce::String(c.start.y) + " " + juce::String(c.start.z));
        glm::vec3 hit(9.0f);
        glm::vec3 free(9.0f);
        EXPECT_EQ(box->rayHitTest({c.start, c.end}, hit), c.hits);
        EXPECT_EQ(kavel::rayHitTestUnitCube({c.start, c.end}, free), c.hits);
        if (!c.hits)
            continue;
        EXPECT_LT(glm::length(hit - c.at), 1e-6f);
        EXPECT_EQ(hit, free);
    }
}

TEST_F(BoxMesh, OlderFaceNamesLoadIntoTheFaces)
{
    const struct
    {
        const char* name;
        int face;
    } cases[] = {{"right", 0}, {"left", 1}, {"top", 2}, {"bottom", 3}, {"front", 4}, {"back", 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<BoxGeometry> box = makeBox();
        ASSERT_TRUE(plugintest::loadText(*box, juce::String("{") + c.name + "=False}"));
        for (int f = 0; f < 6; ++f)
            EXPECT_EQ(dynamic_cast<qix::Boolean*>(box->faces.getVariable(f))->getValue(), f != c.face) << f;
        box->getNumTriangles();
        EXPECT_EQ(box->getFaceFirstVertex(c.face), -1);
    }
    qix::Ref<BoxGeometry> box = makeBox();
    ASSERT_TRUE(plugintest::loadText(*box, "{precision={x=2, y=3, z=4, uniform=False}, uvMode=\"verticalSplit\"}"));
    EXPECT_EQ(box->precision.z.getValue(), 4);
    EXPECT_EQ(box->uvMode.getValue(), kavel::BoxUVMode::verticalSplit);
    EXPECT_EQ(box->getNumTriangles(), 2u * (2 * 2 * 3 + 2 * 4 * 3 + 2 * 2 * 4));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
