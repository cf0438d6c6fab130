// Planes and spheres generated from their precision, slices and wireframe
// mode: the vertices and primitives they build, their bounds on precision,
// their fixed bounding volumes and analytic ray tests, and when they rebuild.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <qix/core/State.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using geometrytest::DrawRecordingRenderer;
using geometrytest::indicesOf;
using geometrytest::restart;
using P = graphics::PrimitiveType;

template <class G>
qix::Ref<G> makeParametric(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return qix::Ref<G>(c != nullptr ? dynamic_cast<G*>(c->createObject()) : nullptr);
}

juce::String describePrimitives(kavel::BufferArrayGeometry& geometry)
{
    juce::StringArray lines;
    for (int i = 0; i < geometry.getPrimitives().size(); ++i)
    {
        const kavel::GeometryPrimitive* p = geometry.getPrimitives()[i];
        lines.add(p->getName() + ":" + juce::String(p->type.getValue()));
    }
    return lines.joinIntoString(", ");
}

std::vector<uint32_t> indicesNamed(kavel::BufferArrayGeometry& geometry, const juce::String& name, int32_t type)
{
    for (int i = 0; i < geometry.getPrimitives().size(); ++i)
    {
        const kavel::GeometryPrimitive* p = geometry.getPrimitives()[i];
        if (p->getName() == name && p->type.getValue() == type)
            return indicesOf(*p);
    }
    return {99999};
}

using PlaneGeometryBuild = geometrytest::GeometryTest;

TEST_F(PlaneGeometryBuild, TheSmallestPlaneHasOneCell)
{
    auto plane = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    ASSERT_NE(plane.get(), nullptr);
    EXPECT_EQ(plane->precision.x.getValue(), 10);
    EXPECT_TRUE(plane->precision.uniform.getValue());
    EXPECT_EQ(plane->widthSlice.getEndValue(), 1.0);
    EXPECT_EQ(plane->widthSlice.getClass(), qix::findClass("Interval(Percentage)"));
    plane->precision.setPrecision(1, 1, true);
    EXPECT_EQ(plane->getNumPoints(), 4u);
    EXPECT_EQ(plane->getNumVertices(), 12u) << "4 on the grid, 2 ends for each of the 4 polylines";
    EXPECT_EQ(describePrimitives(*plane), "Plane:7, Horizontal Lines:5, Horizontal Lines:3, Vertical Lines:5, "
                                          "Vertical Lines:3, Points:0");
    EXPECT_EQ(indicesNamed(*plane, "Plane", P::triangleStrip), (std::vector<uint32_t>{0, 2, 1, 3, restart}));
    EXPECT_EQ(indicesNamed(*plane, "Horizontal Lines", P::lineStrip),
              (std::vector<uint32_t>{0, 1, restart, 2, 3, restart}));
    EXPECT_EQ(indicesNamed(*plane, "Vertical Lines", P::lineStrip),
              (std::vector<uint32_t>{0, 2, restart, 1, 3, restart}));
    EXPECT_EQ(indicesNamed(*plane, "Points", P::points), (std::vector<uint32_t>{0, 1, 2, 3}));
    const graphics::Vector3Buffer& positions = *plane->getPositions();
    EXPECT_EQ(positions[0], glm::vec3(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(positions[3], glm::vec3(0.5f, 0.0f, 0.5f));
    EXPECT_EQ((*plane->getTexCoords())[1], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ((*plane->getNormals())[2], glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(plane->getNumTriangles(), 2u);
}

TEST_F(PlaneGeometryBuild, PrecisionsStayWithinTheirBounds)
{
    auto plane = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    plane->precision.x.setValue(0);
    EXPECT_EQ(plane->precision.x.getValue(), 1);
    plane->precision.setPrecision(1000000000, 1000000000, false);
    EXPECT_EQ(plane->precision.x.getValue(), kavel::ParametricGeometry::maximumPrecision);
    EXPECT_EQ(plane->precision.y.getValue(), kavel::ParametricGeometry::maximumPrecision);

    auto sphere = makeParametric<kavel::SphereGeometry>("SphereGeometry");
    EXPECT_FALSE(sphere->precision.uniform.getValue());
    sphere->precision.y.setValue(2);
    EXPECT_EQ(sphere->precision.y.getValue(), 3);
    EXPECT_EQ(sphere->precision.x.getValue(), 80);
    sphere->precision.x.setValue(-5);
    EXPECT_EQ(sphere->precision.x.getValue(), 3);

    // Written without the reaction, as a loaded document may bring them: the
    // vertices are built within the bound all the same.
    auto unbounded = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    unbounded->precision.x.setValue(1000000000, false);
    unbounded->precision.y.setValue(3, false);
    const uint64_t bound = (kavel::ParametricGeometry::maximumPrecision + 1) * 4;
    EXPECT_EQ(unbounded->getNumPoints(), bound);

    auto loaded = makeParametric<kavel::SphereGeometry>("SphereGeometry");
    qix::ExecutionContext context;
    const qix::StatePtr state =
        qix::State::parse(context, "{precision={x=1000000000, y=2000000000, uniform=False}}", "test");
    ASSERT_NE(state, nullptr);
    loaded->loadFromState(context, *state);
    EXPECT_LE(loaded->precision.x.getValue(), kavel::ParametricGeometry::maximumPrecision);
    const uint64_t most = static_cast<uint64_t>(kavel::ParametricGeometry::maximumPrecision)
                          * (kavel::ParametricGeometry::maximumPrecision + 1);
    EXPECT_LE(loaded->getNumPoints(), most);
    EXPECT_GT(loaded->getNumPoints(), 1000000u);
}

TEST_F(PlaneGeometryBuild, AWidthSliceKeepsItsColumnsAndTheWholeBoundingBox)
{
    auto plane = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    plane->widthSlice.setBounds(0.0, 0.5);
    EXPECT_EQ(plane->getNumPoints(), 55u);
    const std::vector<uint32_t> strip = indicesNamed(*plane, "Plane", P::triangleStrip);
    ASSERT_EQ(strip.size(), 10u * 11u);
    for (const uint32_t i : strip)
    {
        if (i != restart)
        {
            EXPECT_LE(i % 11u, 4u) << i;
        }
    }
    EXPECT_EQ(indicesNamed(*plane, "Points", P::points).size(), 55u);
    const kavel::BoundingBox box = plane->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(box.max, glm::vec3(0.5f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(plane->getBoundingSphere().radius, 0.70710677f);

    plane->wireframe.setValue(kavel::Wireframe::onlyOnU);
    EXPECT_EQ(plane->getNumLines(), 11u * 4u);
    EXPECT_EQ(describePrimitives(*plane), "Plane:7, Horizontal Lines:5, Horizontal Lines:3, Points:0");
}

TEST_F(PlaneGeometryBuild, RaysMeetThePlaneInsideTheUnitSquare)
{
    auto plane = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    const struct
    {
        const char* name;
        kavel::Ray ray;
        bool hits;
        glm::vec3 at;
    } cases[] = {
        {"down through (0.2, 5, 0.3)", {{0.2f, 5, 0.3f}, {0.2f, 4, 0.3f}}, true, {0.2f, 0, 0.3f}},
        {"down through (0.6, 5, 0)", {{0.6f, 5, 0}, {0.6f, 4, 0}}, false, {}},
        {"parallel", {{0, 1, 0}, {1, 1, 0}}, false, {}},
        {"crossing behind the start", {{0.1f, 2, 0.1f}, {0.1f, 3, 0.1f}}, true, {0.1f, 0, 0.1f}},
        {"on the edge", {{0.5f, 1, 0}, {0.5f, -1, 0}}, true, {0.5f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        glm::vec3 hit(7.0f);
        EXPECT_EQ(plane->rayHitTest(c.ray, hit), c.hits) << c.name;
        EXPECT_EQ(hit, c.hits ? c.at : glm::vec3(7.0f)) << c.name;
    }
}

TEST_F(PlaneGeometryBuild, DataIsRebuiltOnlyAfterAMemberChange)
{
    auto plane = makeParametric<kavel::PlaneGeometry>("PlaneGeometry");
    EXPECT_EQ(plane->getNumTriangles(), 200u);
    const uint64_t built = plane->getPositions()->getNumChanges();
    const kavel::GeometryPrimitive* first = plane->getPrimitives()[0];
    EXPECT_TRUE(plane->hasProperty(kavel::GeometryProperty::linesAdjacency));
    EXPECT_EQ(plane->getNumLines(), 220u);
    DrawRecordingRenderer renderer;
    EXPECT_TRUE(plane->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(plane->getPositions()->getNumChanges(), built);
    EXPECT_EQ(plane->getPrimitives()[0], first);

    plane->wireframe.setValue(kavel::Wireframe::onlyOnV);
    EXPECT_EQ(plane->getNumLines(), 110u);
    EXPECT_NE(plane->getPositions()->getNumChanges(), built);
    plane->precision.setPrecision(2, 3, false);
    EXPECT_EQ(plane->getNumTriangles(), 12u);
}

using SphereGeometryBuild = geometrytest::GeometryTest;

TEST_F(SphereGeometryBuild, TheDefaultSphereAndItsPrimitives)
{
    auto sphere = makeParametric<kavel::SphereGeometry>("SphereGeometry");
    ASSERT_NE(sphere.get(), nullptr);
    const uint32_t a = 80, n = 50;
    EXPECT_EQ(sphere->getNumVertices(), 0u) << "nothing built before it is asked for";
    EXPECT_EQ(sphere->getNumPoints(), 2u + (n - 2) * a);
    EXPECT_EQ(sphere->getNumVertices(), 4210u) << "4050 on the grid and 2 ends for each of the 80 meridians";
    EXPECT_EQ(describePrimitives(*sphere), "Sphere surface:7, Sphere vertical lines:5, Sphere vertical lines:3, "
                                           "Sphere horizontal lines:5, Sphere horizontal lines:3, Sphere points:0");
    const auto v = [](uint32_t i, uint32_t j) { return i * (a + 1) + j; };

    const std::vector<uint32_t> surface = indicesNamed(*sphere, "Sphere surface", P::triangleStrip);
    EXPECT_EQ(surface.size(), (n - 1) * (2 * (a + 1) + 1));
    EXPECT_EQ(surface[0], v(0, 0));
    EXPECT_EQ(surface[1], v(1, 0));
    EXPECT_EQ(surface[2 * a + 1], v(1, a));
    EXPECT_EQ(surface[surface.size() - 2], v(n - 1, a));

    const std::vector<uint32_t> points = indicesNamed(*sphere, "Sphere points", P::points);
    EXPECT_EQ(points.front(), v(0, a / 2));
    EXPECT_EQ(points.back(), v(n - 1, a / 2));

    const graphics::Vector3Buffer& positions = *sphere->getPositions();
    EXPECT_NEAR(positions[v(0, 7)].y, 1.0f, 1e-6f);
    EXPECT_NEAR(glm::length(positions[v(17, 33)]), 1.0f, 1e-6f);
    EXPECT_NEAR(positions[v(17, 0)].x, positions[v(17, a)].x, 1e-6f) << "the seam repeats the first column";
}

TEST_F(SphereGeometryBuild, MeridiansEndOpenAndFullRingsClosed)
{
    auto sphere = makeParametric<kavel::SphereGeometry>("SphereGeometry");
    sphere->precision.setPrecision(8, 6, false);
    const uint32_t a = 8, n = 6;
    const auto v = [](uint32_t i, uint32_t j) { return i * (a + 1) + j; };
    EXPECT_EQ(sphere->getNumPoints(), 2u + (n - 2) * a);
    ASSERT_EQ(sphere->getNumVertices(), n * (a + 1) + 2 * a);
    const graphics::Vector3Buffer& positions = *sphere->getPositions();

    // The first meridian: its ends continue it past the poles, each near its own pole.
    const std::vector<uint32_t> meridians = indicesNamed(*sphere, "Sphere vertical lines", P::lineStripAdjacency);
    ASSERT_GE(meridians.size(), n + 2);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(meridians[i + 1], v(i, 0));
    const glm::vec3 north = positions[v(0, 0)];
    const glm::vec3 south = positions[v(n - 1, 0)];
    const glm::vec3 beforeNorth = positions[meridians[0]];
    const glm::vec3 afterSouth = positions[meridians[n + 1]];
    EXPECT_EQ(beforeNorth, 3.0f * north - 3.0f * positions[v(1, 0)] + positions[v(2, 0)]);
    EXPECT_LT(glm::length(beforeNorth - north), 1.0f);
    EXPECT_LT(glm::length(afterSouth - south), 1.0f);
    EXPECT_EQ(meridians[n + 2], restart);

    // A full ring: its neighbours are the ring's own vertices.
    const std::vector<uint32_t> rings = indicesNamed(*sphere, "Sphere horizontal lines", P::lineStripAdjacency);
    ASSERT_GE(rings.size(), a + 3);
    EXPECT_EQ(rings[0], v(0, a - 1));
    EXPECT_EQ(rings[a + 2], v(0, 1));

    // A partial ring is open: its ends are new vertices.
    sphere->longitudeSlice.setBounds(0.0, 0.5);
    EXPECT_EQ(sphere->getNumPoints(), 2u + (n - 2) * 5u);
    const std::vector<uint32_t> partial = indicesNamed(*sphere, "Sphere horizontal lines", P::lineStripAdjacency);
    ASSERT_FALSE(partial.empty());
    EXPECT_GE(partial[0], n * (a + 1));
    const std::vector<uint32_t> strip = indicesNamed(*sphere, "Sphere horizontal lines", P::lineStrip);
    EXPECT_EQ(std::vector<uint32_t>(strip.begin(), strip.begin() + 6),
              (std::vector<uint32_t>{v(0, 0), v(0, 1), v(0, 2), v(0, 3), v(0, 4), restart}));
    const std::vector<uint32_t> points = indicesNamed(*sphere, "Sphere points", P::points);
    EXPECT_EQ(points.size(), 2u + (n - 2) * 5u) << "the end column of a partial slice counts";
}

TEST_F(SphereGeometryBuild, RaysHitWithinTheUnitSphereAtTheCrossingNearestTheStart)
{
    auto sphere = makeParametric<kavel::SphereGeometry>("SphereGeometry");
    const struct
    {
        const char* name;
        kavel::Ray ray;
        bool hits;
        glm::vec3 at;
    } cases[] = {
        {"at distance 0.99", {{0.99f, 0, 5}, {0.99f, 0, 4}}, true, {0.99f, 0, 0.14106736f}},
        {"at distance 1", {{1, 0, 5}, {1, 0, 4}}, false, {}},
        {"through the centre", {{0, 0, 5}, {0, 0, 4}}, true, {0, 0, 1}},
        {"from inside", {{0, 0, 0.5f}, {0, 0, 2}}, true, {0, 0, 1}},
        {"pointing away", {{0, 3, 0}, {0, 4, 0}}, true, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        glm::vec3 hit(7.0f);
        EXPECT_EQ(sphere->rayHitTest(c.ray, hit), c.hits) << c.name;
        const glm::vec3 expected = c.hits ? c.at : glm::vec3(7.0f);
        EXPECT_NEAR(hit.x, expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(hit.y, expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(hit.z, expected.z, 1e-5f) << c.name;
    }
    const kavel::BoundingBox box = sphere->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(-1.0f));
    EXPECT_EQ(box.max, glm::vec3(1.0f));
    EXPECT_EQ(sphere->getBoundingSphere().radius, 1.0f);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
