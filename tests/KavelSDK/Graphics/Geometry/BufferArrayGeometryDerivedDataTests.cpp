// What a mesh derives from its vertices and primitives: bounding volumes, the
// path along its first line primitive, tangents, ray hits through the
// collision world, and the area-weighted sampling table.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <map>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using geometrytest::addIndices;
using geometrytest::addPositions;
using geometrytest::makeMesh;
using geometrytest::restart;
using P = graphics::PrimitiveType;
using BufferArrayGeometryDerived = geometrytest::GeometryTest;

glm::vec3 translationOf(const glm::mat4& m)
{
    return glm::vec3(m[3]);
}

TEST_F(BufferArrayGeometryDerived, BoundingVolumesComeFromThePointsPrimitivesFirst)
{
    auto mesh = makeMesh();
    EXPECT_TRUE(mesh->getBoundingBox().isEmpty());
    EXPECT_EQ(mesh->getBoundingSphere().radius, 0.0f);
    for (int i = 0; i < 8; ++i)
        addPositions(*mesh, {glm::vec3(static_cast<float>(i), static_cast<float>(-i), 0.0f)});
    EXPECT_EQ(mesh->getBoundingBox().max, glm::vec3(7.0f, 0.0f, 0.0f)) << "every vertex without points";
    mesh->addPrimitive("Points", P::points, 2);
    addIndices(*mesh, {2, 4});
    const kavel::BoundingBox box = mesh->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(2.0f, -4.0f, 0.0f));
    EXPECT_EQ(box.max, glm::vec3(4.0f, -2.0f, 0.0f));
    const kavel::BoundingSphere sphere = mesh->getBoundingSphere();
    EXPECT_EQ(sphere.centre, glm::vec3(3.0f, -3.0f, 0.0f));
    EXPECT_FLOAT_EQ(sphere.radius, std::sqrt(2.0f));
}

TEST_F(BufferArrayGeometryDerived, ThePathRunsAlongTheFirstLinePrimitiveWithoutCrossingRestarts)
{
    auto mesh = makeMesh();
    EXPECT_EQ(mesh->getPathMatrix(0.5), glm::mat4(1.0f));
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {5, 2, 0}, {9, 9, 9}});
    mesh->addPrimitive("Not a path", P::points, 1);
    addIndices(*mesh, {4});
    mesh->addPrimitive("Path", P::lineStrip, 5);
    addIndices(*mesh, {0, 1, restart, 2, 3});
    EXPECT_DOUBLE_EQ(mesh->getPathLength(), 3.0) << "the jump between strips adds nothing";
    const struct
    {
        double t;
        glm::vec3 point;
    } cases[] = {{0.0, {0, 0, 0}},      {1.0, {5, 2, 0}},  {0.5, {5, 0.5f, 0}},
                 {0.25, {0.75f, 0, 0}}, {-3.0, {0, 0, 0}}, {7.0, {5, 2, 0}}};
    for (const auto& c : cases)
    {
        const glm::vec3 p = translationOf(mesh->getPathMatrix(c.t));
        EXPECT_NEAR(p.x, c.point.x, 1e-6f) << c.t;
        EXPECT_NEAR(p.y, c.point.y, 1e-6f) << c.t;
        EXPECT_NEAR(p.z, c.point.z, 1e-6f) << c.t;
    }
    EXPECT_EQ(glm::mat3(mesh->getPathMatrix(0.3)), glm::mat3(1.0f)) << "no rotation";

    auto restarts = makeMesh();
    addPositions(*restarts, {{1, 1, 1}});
    restarts->addPrimitive("Restarts", P::lineLoop, 3);
    addIndices(*restarts, {restart, restart, restart});
    EXPECT_EQ(restarts->getPathMatrix(0.5), glm::mat4(1.0f));
    EXPECT_EQ(restarts->getPathLength(), 0.0);
    restarts->addIndex(0);
    EXPECT_EQ(translationOf(restarts->getPathMatrix(0.5)), glm::vec3(1.0f)) << "one vertex among restarts";
}

// Two triangles that meet along an edge whose vertices are doubled for a
// texture seam: positions 1 and 2 are shared through the table.
qix::Ref<kavel::OwnedBufferArrayGeometry> makeSeamMesh()
{
    auto mesh = makeMesh();
    const glm::vec3 n(0, 0, 1);
    mesh->addVertex({0, 0, 0}, n, {0, 0});
    mesh->addVertex({1, 0, 0}, n, {1, 0});
    mesh->addVertex({0, 1, 0}, n, {0, 1});
    mesh->addVertex({1, 0, 0}, n, {1, 0});
    mesh->addVertex({0, 1, 0}, n, {0, 1});
    mesh->addVertex({1, 1, 0}, n, {1, 1});
    mesh->addPrimitive("Triangles", P::triangles, 6);
    addIndices(*mesh, {0, 1, 2, 3, 4, 5});
    mesh->setVertexToPositionIndices({0, 1, 2, 1, 2, 5}, 6);
    return mesh;
}

TEST_F(BufferArrayGeometryDerived, TangentsAreSummedOverTheTrianglesOfEachPosition)
{
    auto mesh = makeSeamMesh();
    juce::String message;
    ASSERT_TRUE(mesh->generateTangents(message)) << message;
    const graphics::Vector3Buffer& tangents = *mesh->getTangents();
    const graphics::Vector3Buffer& bitangents = *mesh->getBitangents();
    ASSERT_EQ(tangents.getNumElements(), 6u);
    EXPECT_EQ(tangents[0], glm::vec3(1, 0, 0));
    EXPECT_EQ(tangents[1], glm::vec3(2, 0, 0)) << "shared across the seam";
    EXPECT_EQ(tangents[3], glm::vec3(2, 0, 0));
    EXPECT_EQ(bitangents[4], glm::vec3(0, 2, 0));
    EXPECT_EQ(tangents[5], glm::vec3(1, 0, 0));
    EXPECT_EQ(mesh->getBufferArray().size(), 5) << "both registered";
}

TEST_F(BufferArrayGeometryDerived, TangentsAreRefusedWithTheReason)
{
    const struct
    {
        const char* name;
        std::function<void(kavel::OwnedBufferArrayGeometry&)> spoil;
        const char* message;
    } cases[] = {
        {"tangents exist",
         [](kavel::OwnedBufferArrayGeometry& m) {
             m.addVertexWithTangents({}, {}, {}, {1, 0, 0}, {0, 1, 0});
         },
         "Geometry already have tangents / bitangents informations"},
        {"no positions", [](kavel::OwnedBufferArrayGeometry& m) { m.clear(); },
         "Could not generate tangents / bitangents informations: no positions informations"},
        {"no texture coordinates", [](kavel::OwnedBufferArrayGeometry& m) { m.getTexCoords()->clear(false); },
         "Could not generate tangents / bitangents informations: no texcoords informations"},
        {"no table", [](kavel::OwnedBufferArrayGeometry& m) { m.invalidate(); },
         "Could not generate tangents / bitangents informations: no vertexToPositions informations"},
        {"no triangles",
         [](kavel::OwnedBufferArrayGeometry& m) {
             const_cast<kavel::GeometryPrimitive*>(m.getPrimitives()[0])->type.setValue(P::lines);
         },
         "Could not generate tangents and bitangents, no triangles primitives"},
    };
    for (const auto& c : cases)
    {
        auto mesh = makeSeamMesh();
        c.spoil(*mesh);
        const bool hadTangents = mesh->getTangents() != nullptr;
        juce::String message;
        EXPECT_FALSE(mesh->generateTangents(message)) << c.name;
        EXPECT_EQ(message, juce::String(c.message)) << c.name;
        EXPECT_EQ(mesh->getTangents() != nullptr, hadTangents) << c.name;
    }
}

TEST_F(BufferArrayGeometryDerived, RaysHitTheTrianglesAlongTheirWholeLine)
{
    auto mesh = makeMesh();
    const uint32_t first = mesh->addVertexGrid({1, 0, 0}, {0, 0, 1}, {0, 0}, {1, 1}, 2, 2, {0, 0, 0}, false);
    mesh->addGridPrimitives(2, 2, first, kavel::Wireframe::all, 0.0, 1.0, 0.0, 1.0, false);
    const struct
    {
        const char* name;
        kavel::Ray ray;
        bool hits;
        glm::vec3 at;
    } cases[] = {
        {"down through the square", {{0.2f, 5, 0.3f}, {0.2f, 4, 0.3f}}, true, {0.2f, 0, 0.3f}},
        {"pointing away, crossing behind", {{0.2f, 5, 0.3f}, {0.2f, 6, 0.3f}}, true, {0.2f, 0, 0.3f}},
        {"crossing more than 1000 behind", {{0.1f, 1500, 0.1f}, {0.1f, 1501, 0.1f}}, false, {}},
        {"beside the square", {{0.6f, 5, 0}, {0.6f, 4, 0}}, false, {}},
        {"slanted", {{-1, 1, 0}, {0, 0, 0}}, true, {0, 0, 0}},
        {"no direction", {{0, 1, 0}, {0, 1, 0}}, false, {}},
    };
    for (const auto& c : cases)
    {
        glm::vec3 hit(42.0f);
        EXPECT_EQ(mesh->rayHitTest(c.ray, hit), c.hits) << c.name;
        if (c.hits)
        {
            EXPECT_NEAR(hit.x, c.at.x, 1e-4f) << c.name;
            EXPECT_NEAR(hit.y, c.at.y, 1e-4f) << c.name;
            EXPECT_NEAR(hit.z, c.at.z, 1e-4f) << c.name;
        }
        else
        {
            EXPECT_EQ(hit, glm::vec3(42.0f)) << c.name;
        }
    }
    // A change throws the world away; the next ray builds it from the new triangles.
    mesh->clear();
    mesh->addVertexGrid({1, 0, 0}, {0, 0, 1}, {0, 0}, {1, 1}, 2, 2, {5, 0, 0}, false);
    mesh->addGridPrimitives(2, 2, 0, kavel::Wireframe::all, 0.0, 1.0, 0.0, 1.0, false);
    glm::vec3 hit(0.0f);
    EXPECT_FALSE(mesh->rayHitTest({{0.2f, 5, 0.3f}, {0.2f, 4, 0.3f}}, hit));
    EXPECT_TRUE(mesh->rayHitTest({{5.2f, 5, 0.3f}, {5.2f, 4, 0.3f}}, hit));
}

TEST_F(BufferArrayGeometryDerived, AMeshWithoutTrianglesIsNeverHit)
{
    auto mesh = makeMesh();
    addPositions(*mesh, {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}});
    mesh->addPrimitive("Lines", P::lineLoop, 3);
    addIndices(*mesh, {0, 1, 2});
    glm::vec3 hit(0.0f);
    EXPECT_FALSE(mesh->rayHitTest({{0, 5, 0}, {0, -5, 0}}, hit));
    EXPECT_FALSE(mesh->rayHitTest({{0, 5, 0}, {0, -5, 0}}, hit)) << "asked again";
    mesh->addPrimitive("Triangle", P::triangles, 3);
    addIndices(*mesh, {0, 1, 2});
    EXPECT_TRUE(mesh->rayHitTest({{0, 5, 0}, {0, -5, 0}}, hit)) << "built once there are triangles";
}

// The sampling table is built by update, which takes a graphics context.
class BufferArrayGeometrySampling : public graphicstest::GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary()); }

    // How many entries name each triangle, by its first vertex.
    static std::map<uint32_t, int> entriesPerTriangle(kavel::BufferArrayGeometry& mesh)
    {
        std::map<uint32_t, int> counts;
        const qix::UInt32Buffer& table = mesh.samplingTriangles;
        for (uint64_t i = 0; i + 2 < table.getNumElements(); i += 3)
            ++counts[table[static_cast<size_t>(i)]];
        return counts;
    }
};

TEST_F(BufferArrayGeometrySampling, EntriesFollowTheTriangleAreas)
{
    auto mesh = makeMesh();
    // Areas 1 and 3.
    addPositions(*mesh, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}, {3, 0, 0}, {0, 0, 2}});
    mesh->addPrimitive("Triangles", P::triangles, 6);
    addIndices(*mesh, {0, 1, 2, 3, 4, 5});
    mesh->update(*context);
    ASSERT_EQ(mesh->samplingTriangles.getNumElements(), 30u);
    EXPECT_EQ(entriesPerTriangle(*mesh), (std::map<uint32_t, int>{{0, 3}, {3, 7}}));
    EXPECT_EQ(mesh->samplingTriangles[0], 0u) << "the first entry goes to the first triangle";

    auto flat = makeMesh();
    addPositions(*flat, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    flat->addPrimitive("Strip", P::triangleStrip, 4);
    addIndices(*flat, {0, 1, 2, 3});
    flat->update(*context);
    ASSERT_EQ(flat->samplingTriangles.getNumElements(), 30u);
    EXPECT_EQ(entriesPerTriangle(*flat), (std::map<uint32_t, int>{{0, 10}})) << "all on the first triangle";
    mesh->releaseGraphicsResources(*context);
    flat->releaseGraphicsResources(*context);
}

TEST_F(BufferArrayGeometrySampling, ARebuiltPlaneSamplesItsCurrentTriangles)
{
    qix::Class* c = qix::findClass("PlaneGeometry");
    ASSERT_NE(c, nullptr);
    qix::Ref<kavel::PlaneGeometry> plane(dynamic_cast<kavel::PlaneGeometry*>(c->createObject()));
    plane->update(*context);
    EXPECT_EQ(plane->samplingTriangles.getNumElements(), 15u * 200u);
    plane->precision.setPrecision(1, 1, true);
    plane->update(*context);
    ASSERT_EQ(plane->samplingTriangles.getNumElements(), 30u);
    for (uint64_t i = 0; i < plane->samplingTriangles.getNumElements(); ++i)
        EXPECT_LT(plane->samplingTriangles[static_cast<size_t>(i)], 4u) << i;
    plane->releaseGraphicsResources(*context);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
