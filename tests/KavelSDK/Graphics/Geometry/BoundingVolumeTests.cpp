// Bounding boxes and spheres as picking and framing combine them, and the
// hit-testing interface, alone and through a geometry placed by a matrix.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"

#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::BoundingBox;
using kavel::BoundingSphere;
using kavel::Ray;

void expectNearVec3(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(BoundingVolumeBox, GrowsTransformsAndMeasures)
{
    BoundingBox empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.min, glm::vec3(3.4028235e38f));
    EXPECT_EQ(empty.max, glm::vec3(-3.4028235e38f));

    BoundingBox point;
    point.extend(glm::vec3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(point.min, glm::vec3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(point.max, glm::vec3(1.0f, -2.0f, 3.0f));
    EXPECT_EQ(point.getDiagonalLength(), 0.0f);

    // A unit cube turned 45° about y: its corners reach √2/2 along x and z.
    BoundingBox cube{glm::vec3(-0.5f), glm::vec3(0.5f)};
    cube.transform(glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    expectNearVec3(cube.min, {-0.70710677f, -0.5f, -0.70710677f}, 1e-6f, "min");
    expectNearVec3(cube.max, {0.70710677f, 0.5f, 0.70710677f}, 1e-6f, "max");

    // Division by w.
    glm::mat4 projective(1.0f);
    projective[3][3] = 2.0f;
    BoundingBox halved{glm::vec3(-1.0f), glm::vec3(1.0f)};
    halved.transform(projective);
    EXPECT_EQ(halved.max, glm::vec3(0.5f));

    BoundingBox stillEmpty;
    stillEmpty.transform(glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(1.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(stillEmpty.isEmpty());
    BoundingBox grown;
    grown.extendTransformed(glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.0f, 0.0f)),
                            BoundingBox{glm::vec3(-1.0f), glm::vec3(1.0f)});
    EXPECT_EQ(grown.min, glm::vec3(1.0f, -1.0f, -1.0f));
    EXPECT_EQ(grown.max, glm::vec3(3.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(BoundingBox({glm::vec3(0.0f), glm::vec3(1.0f, 2.0f, 2.0f)}).getDiagonalLength(), 3.0f);

    const BoundingBox aroundSphere = BoundingBox::fromSphere({glm::vec3(1.0f, 0.0f, 0.0f), 2.0f});
    EXPECT_FLOAT_EQ(aroundSphere.max.x, 1.0f + 2.0f * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(aroundSphere.min.y, -2.0f * std::sqrt(3.0f));
}

TEST(BoundingVolumeSphere, MergesIntoTheSmallestSphereHoldingBoth)
{
    const struct
    {
        const char* name;
        BoundingSphere into;
        BoundingSphere other;
        glm::vec3 centre;
        float radius;
    } cases[] = {
        {"container unchanged", {glm::vec3(0.0f), 5.0f}, {glm::vec3(1.0f, 0.0f, 0.0f), 1.0f}, glm::vec3(0.0f), 5.0f},
        {"contained replaced", {glm::vec3(1.0f, 0.0f, 0.0f), 1.0f}, {glm::vec3(0.0f), 5.0f}, glm::vec3(0.0f), 5.0f},
        {"disjoint 4 apart", {glm::vec3(0.0f), 1.0f}, {glm::vec3(4.0f, 0.0f, 0.0f), 1.0f}, {2.0f, 0.0f, 0.0f}, 3.0f},
        {"no volume ignored", {glm::vec3(1.0f), 2.0f}, BoundingSphere::withoutVolume(), glm::vec3(1.0f), 2.0f},
        {"no volume replaced", BoundingSphere::withoutVolume(), {glm::vec3(1.0f), 2.0f}, glm::vec3(1.0f), 2.0f},
    };
    for (const auto& c : cases)
    {
        BoundingSphere merged = c.into;
        merged.merge(c.other);
        expectNearVec3(merged.centre, c.centre, 1e-6f, c.name);
        EXPECT_NEAR(merged.radius, c.radius, 1e-6f) << c.name;
    }
}

TEST(BoundingVolumeSphere, KeepsItsRadiusUnderAnyRotation)
{
    const glm::mat4 turn120 = glm::rotate(glm::mat4(1.0f), glm::radians(120.0f), glm::normalize(glm::vec3(1.0f)));
    const struct
    {
        const char* name;
        glm::mat4 matrix;
        float radius;
    } cases[] = {
        {"120° about (1, 1, 1)", turn120, 1.0f},
        {"point reflection", glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f)), 1.0f},
        {"scaled 3 along z", glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 3.0f)), 3.0f},
        {"translated", glm::translate(glm::mat4(1.0f), glm::vec3(5.0f)), 1.0f},
    };
    for (const auto& c : cases)
    {
        BoundingSphere unit{glm::vec3(0.0f), 1.0f};
        unit.transform(c.matrix);
        EXPECT_NEAR(unit.radius, c.radius, 1e-5f) << c.name;
    }
    BoundingSphere none = BoundingSphere::withoutVolume();
    none.transform(glm::translate(glm::mat4(1.0f), glm::vec3(5.0f)));
    EXPECT_FALSE(none.hasVolume());
    EXPECT_EQ(none.centre, glm::vec3(0.0f));

    BoundingSphere moved{glm::vec3(0.0f), 1.0f};
    moved.mergeTransformed(glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 0.0f, 0.0f)), {glm::vec3(0.0f), 1.0f});
    EXPECT_NEAR(moved.radius, 3.0f, 1e-6f);
}

TEST(BoundingVolumeSphere, IncludesAndMeetsLines)
{
    BoundingSphere sphere{glm::vec3(0.0f), 1.0f};
    sphere.include(glm::vec3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(sphere.radius, 2.0f);
    sphere.include(glm::vec3(0.5f));
    EXPECT_EQ(sphere.radius, 2.0f);
    EXPECT_EQ(sphere.centre, glm::vec3(0.0f));
    sphere.include(BoundingBox{glm::vec3(-3.0f, 0.0f, 0.0f), glm::vec3(0.0f, 4.0f, 0.0f)});
    EXPECT_FLOAT_EQ(sphere.radius, 5.0f);

    const BoundingSphere fromBox = BoundingSphere::fromBox({glm::vec3(0.0f), glm::vec3(2.0f, 0.0f, 0.0f)});
    EXPECT_EQ(fromBox.centre, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fromBox.radius, 1.0f);

    const BoundingSphere radiusTwo{glm::vec3(1.0f, 0.0f, 0.0f), 2.0f};
    const struct
    {
        const char* name;
        Ray ray;
        bool hits;
    } lines[] = {
        {"at exactly r", {{3.0f, 5.0f, 0.0f}, {3.0f, -5.0f, 0.0f}}, true},
        {"just beyond r", {{3.001f, 5.0f, 0.0f}, {3.001f, -5.0f, 0.0f}}, false},
        {"through the centre", {{1.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 6.0f}}, true},
        {"segment ends before", {{1.0f, 10.0f, 0.0f}, {1.0f, 9.0f, 0.0f}}, true},
        {"degenerate at the centre", {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, true},
    };
    for (const auto& c : lines)
        EXPECT_EQ(radiusTwo.intersectsLine(c.ray), c.hits) << c.name;
}

// A hit-testable whose volumes are given.
class GivenVolumesHitTestable : public kavel::HitTestable
{
public:
    bool box = false;
    bool sphere = false;
    bool hasBoundingBox() const override { return box; }
    BoundingBox getBoundingBox() override
    {
        return box ? BoundingBox{glm::vec3(0.0f), glm::vec3(2.0f)} : HitTestable::getBoundingBox();
    }
    bool hasBoundingSphere() const override { return sphere; }
    BoundingSphere getBoundingSphere() override
    {
        return sphere ? BoundingSphere{glm::vec3(0.5f, 0.5f, 0.0f), 1.0f} : HitTestable::getBoundingSphere();
    }
};

TEST(BoundingVolumeHitTestable, TheCentreInsideAQuadrilateralIncludesItsBorder)
{
    const std::array<glm::vec2, 4> square = {glm::vec2(0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f),
                                             glm::vec2(0.0f, 1.0f)};
    const std::array<glm::vec2, 4> clockwise = {square[3], square[2], square[1], square[0]};
    const struct
    {
        const char* name;
        glm::vec3 shift;
        bool inside;
    } cases[] = {
        {"inside", glm::vec3(0.0f), true},
        {"on an edge", {0.5f, 0.0f, 0.0f}, true},
        {"on a corner", {0.5f, 0.5f, 0.0f}, true},
        {"outside", {0.6f, 0.0f, 0.0f}, false},
    };
    GivenVolumesHitTestable sphere;
    sphere.sphere = true;
    for (const auto& c : cases)
    {
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), c.shift);
        EXPECT_EQ(sphere.isCentreInside(m, square), c.inside) << c.name;
        EXPECT_EQ(sphere.isCentreInside(m, clockwise), c.inside) << c.name << " clockwise";
    }
    GivenVolumesHitTestable none;
    EXPECT_FALSE(none.isCentreInside(glm::mat4(1.0f), square));
    GivenVolumesHitTestable box;
    box.box = true;
    EXPECT_TRUE(box.isCentreInside(glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f)), square));
    EXPECT_FALSE(box.isCentreInside(glm::mat4(1.0f),
                                    {glm::vec2(0.0f), glm::vec2(0.5f, 0.0f), glm::vec2(0.5f), glm::vec2(0.0f, 0.5f)}));
}

TEST(BoundingVolumeHitTestable, TheBaseGettersFallBackOnEachOther)
{
    GivenVolumesHitTestable none;
    EXPECT_EQ(none.getBoundingBox().max, glm::vec3(0.0f));
    EXPECT_EQ(none.getBoundingSphere().radius, 0.0f);
    glm::vec3 hit(9.0f);
    EXPECT_FALSE(none.rayHitTest({{0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 4.0f}}, hit));
    EXPECT_EQ(none.getPickedObject(), nullptr);

    GivenVolumesHitTestable box;
    box.box = true;
    EXPECT_EQ(box.getBoundingSphere().centre, glm::vec3(1.0f));
    EXPECT_FLOAT_EQ(box.getBoundingSphere().radius, std::sqrt(3.0f));
    EXPECT_FALSE(box.rayHitTest({{1.0f, 1.0f, 5.0f}, {1.0f, 1.0f, 4.0f}}, hit)) << "no sphere of its own";

    GivenVolumesHitTestable sphere;
    sphere.sphere = true;
    EXPECT_FLOAT_EQ(sphere.getBoundingBox().max.x, 0.5f + std::sqrt(3.0f));
    EXPECT_TRUE(sphere.rayHitTest({{0.5f, 0.5f, 5.0f}, {0.5f, 0.5f, 4.0f}}, hit));
    EXPECT_EQ(hit, glm::vec3(9.0f)) << "the base writes no hit position";
}

// A geometry placed by a matrix, or no geometry at all.
class PlacedGeometryHitTestable : public kavel::GeometryBasedHitTestable
{
public:
    kavel::Geometry* geometry = nullptr;
    glm::mat4 world{1.0f};
    kavel::Geometry* getGeometry(glm::mat4& worldMatrix) override
    {
        worldMatrix = world;
        return geometry;
    }
};

using BoundingVolumeGeometryBased = geometrytest::GeometryTest;

TEST_F(BoundingVolumeGeometryBased, WithoutGeometryThereIsNothingToHit)
{
    PlacedGeometryHitTestable placed;
    glm::vec3 hit(3.0f);
    EXPECT_FALSE(placed.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));
    EXPECT_TRUE(placed.getBoundingBox().isEmpty());
    EXPECT_EQ(placed.getBoundingSphere().radius, 0.0f);
    EXPECT_EQ(placed.getBoundingSphere().centre, glm::vec3(0.0f));
    geometrytest::DrawRecordingRenderer renderer;
    placed.drawBoundingBox(renderer, glm::vec4(1.0f), false);
    EXPECT_TRUE(placed.hasBoundingBox());
    EXPECT_TRUE(placed.hasBoundingSphere());
}

TEST_F(BoundingVolumeGeometryBased, MovesTheRayInAndTheHitOut)
{
    qix::Ref<kavel::PlaneGeometry> plane(new kavel::PlaneGeometry());
    PlacedGeometryHitTestable placed;
    placed.geometry = plane.get();
    // Twice as large and lifted to y = 10.
    placed.world =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 10.0f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    glm::vec3 hit(0.0f);
    EXPECT_TRUE(placed.rayHitTest({{0.8f, 20.0f, -0.6f}, {0.8f, 19.0f, -0.6f}}, hit));
    expectNearVec3(hit, {0.8f, 10.0f, -0.6f}, 1e-5f, "hit");
    EXPECT_FALSE(placed.rayHitTest({{1.2f, 20.0f, 0.0f}, {1.2f, 19.0f, 0.0f}}, hit)) << "beyond the scaled edge";

    const BoundingBox box = placed.getBoundingBox();
    expectNearVec3(box.min, {-1.0f, 10.0f, -1.0f}, 1e-6f, "box min");
    expectNearVec3(box.max, {1.0f, 10.0f, 1.0f}, 1e-6f, "box max");
    const BoundingSphere sphere = placed.getBoundingSphere();
    expectNearVec3(sphere.centre, {0.0f, 10.0f, 0.0f}, 1e-6f, "sphere centre");
    EXPECT_NEAR(sphere.radius, 2.0f * 0.70710677f, 1e-6f);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
