// The cylinder on the CPU: its side and caps for both radii, the slices and
// wireframe modes of its primitives as one table, the repaired counts, a
// bounding sphere that holds every vertex, and the ray test against the
// side, the caps and a cone.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Mesh/CylinderGeometry.h>
#include <Plugins/Node/Generator/Mesh/CylinderNodeGenerator.h>

#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::CylinderGeometry;
using P = graphics::PrimitiveType;
using PrimitiveList = std::vector<std::pair<juce::String, int32_t>>;

qix::Ref<CylinderGeometry> makeCylinder()
{
    return plugintest::makeByName<CylinderGeometry>("CylinderGeometry");
}

void setRadii(CylinderGeometry& g, double top, double bottom)
{
    g.radius.linked.setValue(false, true);
    g.radius.setSize(top, bottom, true);
}

PrimitiveList cylinderLines(const char* name)
{
    return {{name, P::lineStripAdjacency}, {name, P::lineStrip}};
}

PrimitiveList joined(std::initializer_list<PrimitiveList> parts)
{
    PrimitiveList all;
    for (const PrimitiveList& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

using CylinderMesh = nodeplugintest::NodePluginTest;

TEST_F(CylinderMesh, TheSideThenTheCapsInTheOrderAndCountsOfEachCase)
{
    struct Case
    {
        const char* label;
        std::function<void(CylinderGeometry&)> setup;
        uint32_t vertices;
        PrimitiveList primitives;
        // Strips of the side, indices of the top and bottom fans (-1 for no
        // fan) and points.
        size_t sideStrips;
        int topFan;
        int bottomFan;
        size_t points;
    };
    const PrimitiveList sideOnly = {{"Cylinder", P::triangleStrip}};
    const PrimitiveList bothFans = {{"Top Cap", P::triangleFan}, {"Bottom Cap", P::triangleFan}};
    const PrimitiveList points = {{"Points", P::points}};
    const PrimitiveList wires = joined({cylinderLines("Horizontal Lines"), cylinderLines("Vertical Lines")});
    const Case cases[] = {
        {"defaults", [](CylinderGeometry&) {}, 561 + 52 + 52, joined({sideOnly, bothFans, wires, points}), 10, 52, 52,
         11 * 50},
        {"a cone", [](CylinderGeometry& g) { setRadii(g, 0.0, 1.0); }, 561 + 52,
         joined({sideOnly, {{"Bottom Cap", P::triangleFan}}, wires, points}), 10, -1, 52, 11 * 50},
        {"no radius", [](CylinderGeometry& g) { setRadii(g, 0.0, 0.0); }, 0, {}, 0, -1, -1, 0},
        {"half way round", [](CylinderGeometry& g) { g.horizontalSlice.setBounds(0.0, 0.5); }, 665,
         joined({sideOnly, bothFans, wires, points}), 10, 26, 26, 11 * 24},
        {"short of the top ring", [](CylinderGeometry& g) { g.verticalSlice.setBounds(0.0, 0.9); }, 665,
         joined({sideOnly, {{"Bottom Cap", P::triangleFan}}, wires, points}), 8, -1, 52, 9 * 50},
        {"above the bottom ring", [](CylinderGeometry& g) { g.verticalSlice.setBounds(0.1, 1.0); }, 665,
         joined({sideOnly, {{"Top Cap", P::triangleFan}}, wires, points}), 9, 52, -1, 10 * 50},
        {"caps turned off",
         [](CylinderGeometry& g) {
             g.topCap.setValue(false, true);
             g.bottomCap.setValue(false, true);
         },
         665, joined({sideOnly, wires, points}), 10, -1, -1, 11 * 50},
        {"cap lines, all", [](CylinderGeometry& g) { g.wireframeCaps.setValue(true, true); }, 665,
         joined({sideOnly, bothFans, wires, cylinderLines("Top Cap Lines"), cylinderLines("Bottom Cap Lines"), points}),
         10, 52, 52, 11 * 50 + 2},
        {"cap lines, only on V",
         [](CylinderGeometry& g) {
             g.wireframeCaps.setValue(true, true);
             g.wireframe.setValue(kavel::Wireframe::onlyOnV);
         },
         665,
         joined({sideOnly, bothFans, cylinderLines("Vertical Lines"), cylinderLines("Top Cap Lines"),
                 cylinderLines("Bottom Cap Lines"), points}),
         10, 52, 52, 11 * 50 + 2},
        {"cap lines, only on U",
         [](CylinderGeometry& g) {
             g.wireframeCaps.setValue(true, true);
             g.wireframe.setValue(kavel::Wireframe::onlyOnU);
         },
         665, joined({sideOnly, bothFans, cylinderLines("Horizontal Lines"), points}), 10, 52, 52, 11 * 50 + 2},
        {"no height", [](CylinderGeometry& g) { g.height.setValue(0.0, true); }, 104,
         joined({sideOnly, bothFans, wires, points}), 0, 52, 52, 0},
        {"a reversed slice", [](CylinderGeometry& g) { g.horizontalSlice.setBounds(0.75, 0.25); }, 665,
         joined({sideOnly, bothFans, wires, points}), 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qix::Ref<CylinderGeometry> g = makeCylinder();
        ASSERT_TRUE(g);
        c.setup(*g);
        EXPECT_EQ(meshtest::primitiveList(*g), c.primitives);
        EXPECT_EQ(g->getNumMeshVertices(), c.vertices);
        EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "Cylinder", P::triangleStrip)).size(),
                  c.primitives.empty() ? 1u : c.sideStrips);
        const auto top = meshtest::indices(*g, "Top Cap", P::triangleFan);
        const auto bottom = meshtest::indices(*g, "Bottom Cap", P::triangleFan);
        EXPECT_EQ(static_cast<int>(top.size()), c.topFan < 0 ? 1 : c.topFan);
        EXPECT_EQ(static_cast<int>(bottom.size()), c.bottomFan < 0 ? 1 : c.bottomFan);
        if (!c.primitives.empty())
            EXPECT_EQ(meshtest::indices(*g, "Points", P::points).size(), c.points);
    }
}

TEST_F(CylinderMesh, TheDefaultRingsCapsAndFansSitWhereTheirIndicesSay)
{
    qix::Ref<CylinderGeometry> g = makeCylinder();
    g->horizontalSlice.setBounds(0.0, 0.5);
    g->ensureUpToDate();
    ASSERT_EQ(g->getTopCapCentre(), 561);
    ASSERT_EQ(g->getBottomCapCentre(), 613);
    const graphics::Vector3Buffer& positions = *g->getPositions();
    for (uint32_t j = 0; j <= 10; ++j)
        for (uint32_t k = 0; k <= 50; ++k)
        {
            const glm::vec3 p = positions[j * 51 + k];
            ASSERT_NEAR(p.y, 0.2f * static_cast<float>(j), 1e-6f);
            ASSERT_NEAR(std::hypot(p.x, p.z), 1.0f, 1e-6f);
            const float theta = static_cast<float>(M_PI + 2.0 * M_PI * k / 50.0);
            ASSERT_NEAR(p.x, std::sin(theta), 1e-5f);
            ASSERT_NEAR(p.z, std::cos(theta), 1e-5f);
        }
    EXPECT_EQ(positions[561], glm::vec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(positions[613], glm::vec3(0.0f));
    EXPECT_EQ((*g->getNormals())[600], glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ((*g->getNormals())[650], glm::vec3(0.0f, -1.0f, 0.0f));

    // Half way round: columns 0 to 24 of the side, the same rim vertices in
    // each fan, the bottom's reversed.
    const auto side = meshtest::strips(meshtest::indices(*g, "Cylinder", P::triangleStrip));
    ASSERT_EQ(side.size(), 10u);
    EXPECT_EQ(side[0].size(), 50u);
    EXPECT_EQ(side[0][0], 51u);
    EXPECT_EQ(side[0][1], 0u);
    std::vector<uint32_t> top = {561};
    std::vector<uint32_t> bottom = {613};
    for (uint32_t k = 0; k < 25; ++k)
    {
        top.push_back(562 + k);
        bottom.push_back(614 + 24 - k);
    }
    EXPECT_EQ(meshtest::indices(*g, "Top Cap", P::triangleFan), top);
    EXPECT_EQ(meshtest::indices(*g, "Bottom Cap", P::triangleFan), bottom);
}

TEST_F(CylinderMesh, UnequalRadiiTiltEverySideNormalByTheSlope)
{
    struct Case
    {
        double top, bottom, height;
    };
    for (const Case& c : {Case{0.0, 1.0, 2.0}, Case{0.5, 1.5, 1.0}, Case{2.0, 0.5, 3.0}})
    {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.height);
        qix::Ref<CylinderGeometry> g = makeCylinder();
        setRadii(*g, c.top, c.bottom);
        g->height.setValue(c.height, true);
        g->ensureUpToDate();
        const double slope = std::atan2(c.top - c.bottom, c.height);
        for (uint32_t i = 0; i < 561; ++i)
        {
            const glm::vec3 n = (*g->getNormals())[i];
            ASSERT_NEAR(n.y, -std::sin(slope), 1e-6) << i;
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-6f) << i;
            // Across the side: at right angles to the tangent and the bitangent.
            ASSERT_NEAR(glm::dot(n, glm::normalize((*g->getTangents())[i])), 0.0f, 1e-5f) << i;
            ASSERT_NEAR(glm::dot(n, glm::normalize((*g->getBitangents())[i])), 0.0f, 1e-5f) << i;
            const glm::vec3 p = (*g->getPositions())[i];
            const double rho = std::max(c.bottom + (c.top - c.bottom) * p.y / c.height, 1e-6);
            ASSERT_NEAR(std::hypot(p.x, p.z), rho, 1e-5) << i;
        }
        if (c.top < c.bottom)
            EXPECT_GT((*g->getNormals())[0].y, 0.0f) << "upward on a narrowing side";
    }
}

TEST_F(CylinderMesh, TheBoundingSphereHoldsEveryVertex)
{
    struct Case
    {
        double top, bottom, height;
    };
    for (const Case& c : {Case{1.0, 1.0, 2.0}, Case{3.0, 0.5, 0.2}, Case{0.1, 0.1, 10.0}, Case{0.0, 2.0, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.height);
        qix::Ref<CylinderGeometry> g = makeCylinder();
        setRadii(*g, c.top, c.bottom);
        g->height.setValue(c.height, true);
        g->ensureUpToDate();
        const kavel::BoundingSphere sphere = g->getBoundingSphere();
        EXPECT_EQ(sphere.centre, glm::vec3(0.0f, static_cast<float>(c.height / 2.0), 0.0f));
        const kavel::BoundingBox box = g->getBoundingBox();
        const auto most = static_cast<float>(std::max(c.top, c.bottom));
        EXPECT_EQ(box.min, glm::vec3(-most, 0.0f, -most));
        EXPECT_EQ(box.max, glm::vec3(most, static_cast<float>(c.height), most));
        for (uint32_t i = 0; i < g->getNumMeshVertices(); ++i)
            ASSERT_LE(glm::length((*g->getPositions())[i] - sphere.centre), sphere.radius * 1.000001f) << i;
    }
    qix::Ref<CylinderGeometry> g = makeCylinder();
    EXPECT_NEAR(g->getBoundingSphere().radius, std::sqrt(2.0), 1e-6) << "the rims lie 1.414 from the centre";
}

TEST_F(CylinderMesh, TheRayMeetsTheSideTheEnabledCapsAndTheConeAndMissesBesideThem)
{
    struct Case
    {
        const char* label;
        double top, bottom;
        bool topCap, bottomCap;
        glm::vec3 start, end;
        bool hit;
    };
    const Case cases[] = {
        {"across the side", 1, 1, true, true, {-3, 1, 0}, {3, 1, 0}, true},
        {"the side, the segment short of it", 1, 1, true, true, {-3, 1, 0}, {-2, 1, 0}, true},
        {"beside the side", 1, 1, true, true, {-3, 1, 1.01f}, {3, 1, 1.01f}, false},
        {"above the cylinder", 1, 1, true, true, {-3, 2.1f, 0}, {3, 2.1f, 0}, false},
        {"below it", 1, 1, true, true, {-3, -0.1f, 0}, {3, -0.1f, 0}, false},
        {"down the axis", 1, 1, true, true, {0, 5, 0}, {0, 4, 0}, true},
        {"down the axis, no caps", 1, 1, false, false, {0, 5, 0}, {0, 4, 0}, false},
        {"into the top cap only", 1, 1, true, false, {0.2f, 3, 0.1f}, {0.3f, 2.5f, 0.1f}, true},
        {"into the bottom cap only", 1, 1, false, true, {0.2f, -3, 0.1f}, {0.3f, -2.5f, 0.1f}, true},
        {"through the open ends", 1, 1, false, false, {0.2f, -3, 0.1f}, {0.2f, 3, 0.1f}, false},
        {"slanting through the open top and the side", 1, 1, false, false, {0, 3, 0}, {1, 1, 0}, true},
        {"a cone, near its base", 0, 1, true, true, {-3, 0.2f, 0.85f}, {3, 0.2f, 0.85f}, true},
        {"a cone, near its tip", 0, 1, true, true, {-3, 1.8f, 0.15f}, {3, 1.8f, 0.15f}, false},
        {"a cone, at its tip's height on the axis", 0, 1, true, true, {-3, 1.8f, 0.05f}, {3, 1.8f, 0.05f}, true},
        {"a cone, past its tip on the axis", 0, 1, true, true, {-3, 2.5f, 0}, {3, 2.5f, 0}, false},
        {"a widening side", 2, 0.5f, false, false, {-3, 1.9f, 1.8f}, {3, 1.9f, 1.8f}, true},
        {"beside its narrow end", 2, 0.5f, false, false, {-3, 0.1f, 1.0f}, {3, 0.1f, 1.0f}, false},
        {"no radius", 0, 0, true, true, {-3, 1, 0}, {3, 1, 0}, false},
        {"a ray of no length", 1, 1, true, true, {0, 1, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        qix::Ref<CylinderGeometry> g = makeCylinder();
        setRadii(*g, c.top, c.bottom);
        g->topCap.setValue(c.topCap, true);
        g->bottomCap.setValue(c.bottomCap, true);
        glm::vec3 written(42.0f);
        EXPECT_EQ(g->rayHitTest({c.start, c.end}, written), c.hit);
        EXPECT_EQ(written, glm::vec3(42.0f)) << "no hit position";
    }
}

TEST_F(CylinderMesh, APrecisionOfOneOrTwoAroundBecomesThreeInAVolatileEdit)
{
    startServices();
    historytest::HistorySpace space("cylinder");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* g = static_cast<CylinderGeometry*>(qix::findClass("CylinderGeometry")->createObject());
    space.setRootObject(g, true);
    space.enableTransactions(&sink);
    for (const int x : {2, 1})
    {
        g->precision.x.setValue(x, false);
        meshtest::VolatileWriteLog log(g->precision);
        g->height.setValue(1.0 + x, true);
        EXPECT_EQ(g->precision.x.getValue(), 3) << x;
        ASSERT_FALSE(log.writes.empty());
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), false), 0) << "the repair forms no undo step";
    }
    g->ensureUpToDate();
    EXPECT_EQ(g->getNumMeshVertices(), 11u * 4u + 2u * 5u);
    // A radius edited through one of its sides reaches the geometry too.
    g->radius.linked.setValue(false, true);
    kavel::setNumber(g->radius.getWidth(), 0.0, true);
    g->ensureUpToDate();
    EXPECT_EQ(g->getNumMeshVertices(), 11u * 4u + 5u);
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(CylinderMesh, TheGeneratorShowsTheCylindersNineMembers)
{
    qix::Class* c = qix::findClass("CylinderNodeGenerator");
    ASSERT_NE(c, nullptr);
    const sdktest::MemberRow rows[] = {{"precision", "Precision2d"},
                                       {"radius", "Size2d(PositiveMeters)"},
                                       {"height", "PositiveMeters"},
                                       {"horizontalSlice", "Interval(Percentage)"},
                                       {"verticalSlice", "Interval(Percentage)"},
                                       {"topCap", "Boolean"},
                                       {"bottomCap", "Boolean"},
                                       {"wireframe", "Wireframe"},
                                       {"wireframeCaps", "Boolean"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(c, rows, first);
    EXPECT_EQ(c->getNumVariables(), first + 9);
    qix::Ref<kavel::CylinderNodeGenerator> generator =
        plugintest::makeByName<kavel::CylinderNodeGenerator>("CylinderNodeGenerator");
    ASSERT_TRUE(generator);
    ASSERT_TRUE(plugintest::loadText(*generator, "{height=3.0, topCap=False}"));
    auto* cylinder = qix::Object::castTo<CylinderGeometry>(generator->getGeometryObject(false));
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->height.getValue(), 3.0);
    EXPECT_FALSE(cylinder->topCap.getValue());
    EXPECT_EQ(cylinder->radius.getVector(), glm::vec2(1.0f));
    EXPECT_TRUE(cylinder->radius.linked.getValue());
    EXPECT_FALSE(meshtest::hasPrimitive(*cylinder, "Top Cap"));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
