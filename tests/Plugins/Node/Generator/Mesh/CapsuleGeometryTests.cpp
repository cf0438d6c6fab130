// The capsule on the CPU: its rings from pole to pole, the radius and height
// kept consistent without undo steps, the slices and wireframe modes of its
// primitives, and the ray test against the distance to its axis segment.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.h>
#include <Plugins/Node/Generator/Mesh/CapsuleNodeGenerator.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::CapsuleGeometry;
using P = graphics::PrimitiveType;

qix::Ref<CapsuleGeometry> makeCapsule()
{
    return plugintest::makeByName<CapsuleGeometry>("CapsuleGeometry");
}

// The distance from the line through a and b to the segment from p to q.
double capsuleLineToSegment(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& p, const glm::dvec3& q)
{
    // Sampled finely along the segment: the nearest of the lines' distances.
    const glm::dvec3 d = glm::normalize(b - a);
    double best = 1e300;
    for (int i = 0; i <= 20000; ++i)
    {
        const glm::dvec3 point = p + (q - p) * (static_cast<double>(i) / 20000.0);
        best = std::min(best, glm::length(glm::cross(point - a, d)));
    }
    return best;
}

using CapsuleMesh = nodeplugintest::NodePluginTest;

TEST_F(CapsuleMesh, TheDefaultsRunFromPoleToPoleWithTheSideBetweenTheHemispheres)
{
    qix::Ref<CapsuleGeometry> g = makeCapsule();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->heightPrecision.getValue(), 1);
    EXPECT_EQ(g->capPrecision.getValue(), 50);
    EXPECT_EQ(g->rotationPrecision.getValue(), 50);
    g->ensureUpToDate();
    ASSERT_EQ(g->getNumMeshVertices(), 51u * 102u);
    const graphics::Vector3Buffer& positions = *g->getPositions();
    for (uint32_t j = 0; j < 51; ++j)
    {
        EXPECT_EQ(positions[j], glm::vec3(0.0f)) << j;
        EXPECT_LT(glm::length(positions[5202 - 51 + j] - glm::vec3(0.0f, 1.0f, 0.0f)), 1e-6f) << j;
        EXPECT_EQ((*g->getTexCoords())[j].y, 1.0f);
        EXPECT_NEAR((*g->getTexCoords())[5202 - 51 + j].y, 0.0f, 1e-6f);
    }
    // The two side rings at r and h - r, straight up.
    for (uint32_t j = 0; j <= 50; ++j)
    {
        EXPECT_NEAR(positions[50 * 51 + j].y, 0.1f, 1e-6f);
        EXPECT_NEAR(positions[51 * 51 + j].y, 0.9f, 1e-6f);
        EXPECT_NEAR(std::hypot(positions[51 * 51 + j].x, positions[51 * 51 + j].z), 0.1f, 1e-6f);
        EXPECT_EQ((*g->getNormals())[51 * 51 + j].y, 0.0f);
    }
    // Every vertex on the capsule: at the radius from the axis segment, its
    // normal pointing away from it.
    for (uint32_t i = 0; i < g->getNumMeshVertices(); ++i)
    {
        const glm::vec3 p = positions[i];
        const glm::vec3 nearest(0.0f, std::clamp(p.y, 0.1f, 0.9f), 0.0f);
        ASSERT_NEAR(glm::length(p - nearest), 0.1f, 1e-6f) << i;
        const glm::vec3 n = (*g->getNormals())[i];
        ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f) << i;
        if (glm::length(p - nearest) > 0.0f)
            ASSERT_GT(glm::dot(n, glm::normalize(p - nearest)), 0.999f) << i;
    }
    EXPECT_EQ(g->getBoundingBox().min, glm::vec3(-0.1f, 0.0f, -0.1f));
    EXPECT_EQ(g->getBoundingBox().max, glm::vec3(0.1f, 1.0f, 0.1f));
    EXPECT_EQ(g->getBoundingSphere().centre, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(g->getBoundingSphere().radius, 0.5f);
}

TEST_F(CapsuleMesh, ARadiusAboveHalfTheHeightAndAHeightBelowTwiceTheRadiusAreRepairedWithoutUndoSteps)
{
    startServices();
    historytest::HistorySpace space("capsule");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* g = static_cast<CapsuleGeometry*>(qix::findClass("CapsuleGeometry")->createObject());
    space.setRootObject(g, true);
    space.enableTransactions(&sink);
    {
        meshtest::VolatileWriteLog log(g->radius);
        g->radius.setValue(0.7, true);
        EXPECT_EQ(g->radius.getValue(), 0.5);
        EXPECT_EQ(g->height.getValue(), 1.0);
        ASSERT_EQ(log.writes.size(), 2u);
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), true), 1) << "the repair forms no undo step";
    }
    g->radius.setValue(0.1, true);
    {
        meshtest::VolatileWriteLog log(g->height);
        g->height.setValue(0.1, true);
        EXPECT_EQ(g->height.getValue(), 0.2);
        EXPECT_EQ(g->radius.getValue(), 0.1);
        ASSERT_EQ(log.writes.size(), 2u);
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), true), 1) << "the repair forms no undo step";
    }
    // A sphere: no side length, the two side rings on the equator.
    g->ensureUpToDate();
    EXPECT_NEAR((*g->getPositions())[50 * 51].y, 0.1f, 1e-6f);
    EXPECT_NEAR((*g->getPositions())[51 * 51].y, 0.1f, 1e-6f);
    g->capPrecision.setValue(5000, true);
    EXPECT_EQ(g->capPrecision.getValue(), kavel::ParametricGeometry::maximumPrecision);
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(CapsuleMesh, ThePolesArePointsOnceAndTheSeamNever)
{
    struct Case
    {
        double begin, end;
        bool bottomPole, topPole;
    };
    for (const Case& c : {Case{0.0, 1.0, true, true}, Case{0.0, 0.5, true, false}, Case{0.5, 1.0, false, true},
                          Case{0.25, 0.75, false, false}})
    {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        qix::Ref<CapsuleGeometry> g = makeCapsule();
        g->verticalSlice.setBounds(c.begin, c.end);
        const auto points = meshtest::indices(*g, "Points", P::points);
        const std::set<uint32_t> distinct(points.begin(), points.end());
        EXPECT_EQ(distinct.size(), points.size()) << "no point twice";
        EXPECT_EQ(distinct.count(0) == 1, c.bottomPole);
        EXPECT_EQ(distinct.count(5201) == 1, c.topPole);
        for (const uint32_t index : points)
        {
            if (index != 0 && index != 5201)
            {
                ASSERT_NE(index % 51, 50u) << "the seam column";
                ASSERT_GE(index, 51u) << "the bottom pole's ring is one point";
                ASSERT_LT(index, 5202u - 51u) << "the top pole's ring is one point";
            }
        }
        const auto first = static_cast<int64_t>(std::trunc(102 * c.begin));
        const auto last = static_cast<int64_t>(std::trunc(102 * c.end));
        const int64_t rings = std::min<int64_t>(last, 101) - std::max<int64_t>(first, 1);
        EXPECT_EQ(points.size(), static_cast<size_t>(rings * 50 + (c.bottomPole ? 1 : 0) + (c.topPole ? 1 : 0)));
        EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "Capsule", P::triangleStrip)).size(),
                  static_cast<size_t>(last - first - 1));
    }
    qix::Ref<CapsuleGeometry> thin = makeCapsule();
    thin->verticalSlice.setBounds(0.5, 0.505);
    EXPECT_TRUE(meshtest::indices(*thin, "Capsule", P::triangleStrip).empty()) << "fewer than two rings";
}

TEST_F(CapsuleMesh, EachWireframeModeKeepsItsLineFamily)
{
    using PrimitiveList = std::vector<std::pair<juce::String, int32_t>>;
    struct Case
    {
        int32_t mode;
        PrimitiveList primitives;
    };
    const Case cases[] = {
        {kavel::Wireframe::all,
         {{"Capsule", P::triangleStrip},
          {"Horizontal Lines", P::lineStripAdjacency},
          {"Horizontal Lines", P::lineStrip},
          {"Vertical Lines", P::lineStripAdjacency},
          {"Vertical Lines", P::lineStrip},
          {"Points", P::points}}},
        {kavel::Wireframe::onlyOnU,
         {{"Capsule", P::triangleStrip},
          {"Horizontal Lines", P::lineStripAdjacency},
          {"Horizontal Lines", P::lineStrip},
          {"Points", P::points}}},
        {kavel::Wireframe::onlyOnV,
         {{"Capsule", P::triangleStrip},
          {"Vertical Lines", P::lineStripAdjacency},
          {"Vertical Lines", P::lineStrip},
          {"Points", P::points}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        qix::Ref<CapsuleGeometry> g = makeCapsule();
        g->wireframe.setValue(c.mode);
        EXPECT_EQ(meshtest::primitiveList(*g), c.primitives);
    }
    qix::Ref<CapsuleGeometry> g = makeCapsule();
    // Rings of 51 with the seam closing them; meridians of 102, the seam left out.
    const auto rings = meshtest::strips(meshtest::indices(*g, "Horizontal Lines", P::lineStrip));
    ASSERT_EQ(rings.size(), 102u);
    EXPECT_EQ(rings[1].size(), 51u);
    const auto meridians = meshtest::strips(meshtest::indices(*g, "Vertical Lines", P::lineStrip));
    ASSERT_EQ(meridians.size(), 50u);
    EXPECT_EQ(meridians[0].size(), 102u);
}

TEST_F(CapsuleMesh, TheRayMeetsTheCapsuleWhereItsLineComesWithinTheRadiusOfTheAxisSegment)
{
    struct Case
    {
        const char* label;
        glm::vec3 start, end;
    };
    const Case cases[] = {
        {"across the side", {-1, 0.5f, 0}, {1, 0.5f, 0}},
        {"beside the side", {-1, 0.5f, 0.11f}, {1, 0.5f, 0.11f}},
        {"just inside the side", {-1, 0.5f, 0.09f}, {1, 0.5f, 0.09f}},
        {"down the axis", {0, 3, 0}, {0, 2, 0}},
        {"down, off the axis but within the radius", {0.05f, 3, 0.05f}, {0.05f, 2, 0.05f}},
        {"down, beside it", {0.12f, 3, 0}, {0.12f, 2, 0}},
        {"across the top hemisphere", {-1, 0.95f, 0}, {1, 0.95f, 0}},
        {"across the top hemisphere, off centre", {-1, 0.97f, 0.05f}, {1, 0.97f, 0.05f}},
        {"above the top", {-1, 1.01f, 0}, {1, 1.01f, 0}},
        {"across the bottom hemisphere", {-1, 0.02f, 0}, {1, 0.02f, 0}},
        {"below the bottom", {-1, -0.01f, 0}, {1, -0.01f, 0}},
        {"slanting past the top", {-1, 1.2f, 0}, {1, 1.0f, 0}},
        {"slanting through", {-1, 0.0f, 0.05f}, {1, 1.0f, 0.05f}},
    };
    qix::Ref<CapsuleGeometry> g = makeCapsule();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const double distance =
            capsuleLineToSegment(glm::dvec3(c.start), glm::dvec3(c.end), {0.0, 0.1, 0.0}, {0.0, 0.9, 0.0});
        ASSERT_GT(std::abs(distance - 0.1), 1e-4) << "a case clear of the surface";
        glm::vec3 written(42.0f);
        EXPECT_EQ(g->rayHitTest({c.start, c.end}, written), distance <= 0.1) << distance;
        EXPECT_EQ(written, glm::vec3(42.0f));
    }
}

TEST_F(CapsuleMesh, TheGeneratorShowsTheCapsulesEightMembers)
{
    qix::Class* c = qix::findClass("CapsuleNodeGenerator");
    ASSERT_NE(c, nullptr);
    const sdktest::MemberRow rows[] = {{"heightPrecision", "StrictlyPositiveInteger"},
                                       {"capPrecision", "StrictlyPositiveInteger"},
                                       {"rotationPrecision", "StrictlyPositiveInteger"},
                                       {"radius", "PositiveMeters"},
                                       {"height", "PositiveMeters"},
                                       {"horizontalSlice", "Interval(Percentage)"},
                                       {"verticalSlice", "Interval(Percentage)"},
                                       {"wireframe", "Wireframe"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(c, rows, first);
    EXPECT_EQ(c->getNumVariables(), first + 8);
    EXPECT_EQ(c->getVariableDeclaration(first + 1)->attributes.getInteger("minimum", 0), 3);
    qix::Ref<kavel::CapsuleNodeGenerator> generator =
        plugintest::makeByName<kavel::CapsuleNodeGenerator>("CapsuleNodeGenerator");
    ASSERT_TRUE(generator);
    ASSERT_TRUE(plugintest::loadText(*generator, "{heightPrecision=4, radius=0.25, height=2.0}"));
    auto* capsule = qix::Object::castTo<CapsuleGeometry>(generator->getGeometryObject(false));
    ASSERT_NE(capsule, nullptr);
    capsule->ensureUpToDate();
    EXPECT_EQ(capsule->getNumMeshVertices(), 51u * (100u + 5u));
    EXPECT_EQ(generator->getBoundingSphere().radius, 1.0f);
    // Edited through the generator, the capsule keeps its radius within half
    // its height.
    capsule->radius.setValue(3.0, true);
    EXPECT_EQ(capsule->radius.getValue(), 1.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
