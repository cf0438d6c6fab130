#include "TypeTestSupport.h"

#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>

#include <graphics/Vector.h>

#include <qix/core/ScopedAssignment.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::TypeTest;

namespace
{
constexpr float pi = glm::pi<float>();

float maxDifference(const glm::mat4& a, const glm::mat4& b)
{
    float d = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            d = std::max(d, std::abs(a[c][r] - b[c][r]));
    return d;
}

glm::vec3 anglesOf(const kavel::EulerAngles& e)
{
    return {static_cast<float>(e.x.getValue()), static_cast<float>(e.y.getValue()), static_cast<float>(e.z.getValue())};
}

glm::mat4 rotation(float angle, const glm::vec3& axis)
{
    return glm::rotate(glm::mat4(1.0f), angle, axis);
}
} // namespace

TEST_F(TypeTest, EulerAnglesComposeTheirAxisRotationsInTheOrderOfTheirOrder)
{
    const glm::vec3 a(0.3f, -0.2f, 0.5f);
    const glm::mat4 rx = rotation(a.x, {1, 0, 0}), ry = rotation(a.y, {0, 1, 0}), rz = rotation(a.z, {0, 0, 1});
    struct Case
    {
        int64_t order;
        glm::mat4 expected;
    };
    const Case cases[] = {{kavel::EulerAnglesOrder::xyz, rz * ry * rx},
                          {kavel::EulerAnglesOrder::xzy, ry * rz * rx},
                          {kavel::EulerAnglesOrder::yxz, rz * rx * ry},
                          {kavel::EulerAnglesOrder::yzx, rx * rz * ry},
                          {kavel::EulerAnglesOrder::zxy, ry * rx * rz},
                          {kavel::EulerAnglesOrder::zyx, rx * ry * rz},
                          {6, glm::mat4(1.0f)},
                          {-1, glm::mat4(1.0f)}};
    for (const Case& c : cases)
    {
        const kavel::EulerAngles e(a.x, a.y, a.z, c.order);
        EXPECT_LT(maxDifference(e.getMatrix(), c.expected), 1e-6f) << "order " << c.order;
    }
}

TEST_F(TypeTest, EulerAnglesRecoverTheirMatrixInEveryOrder)
{
    // Angles of either sign and beyond a quarter turn, and angles at and near
    // gimbal lock, whose matrices still come back.
    const glm::vec3 angleSets[] = {
        {0.3f, -0.2f, 0.5f},  {-1.1f, 0.7f, 2.5f}, {2.9f, -1.3f, -2.0f}, {0.0f, 0.4f, 0.0f},    {0.0f, 0.0f, -3.0f},
        {1.0f, 0.0f, 0.0f},   {0.4f, 0.3f, -0.6f}, {5.5f, 1.0f, 2.0f},   {0.4f, -0.3f, 0.6f},   {-0.4f, -2.8f, -2.9f},
        {3.0f, 3.0f, 3.0f},   {0.0f, 0.0f, 0.0f},  {pi / 2, 0.3f, 0.2f}, {-pi / 2, 0.3f, 0.2f}, {0.2f, pi / 2, 0.4f},
        {0.2f, 0.5f, pi / 2}, {1.5f, 0.7f, -1.2f},
    };
    const int64_t orders[] = {kavel::EulerAnglesOrder::xyz, kavel::EulerAnglesOrder::xzy, kavel::EulerAnglesOrder::yxz,
                              kavel::EulerAnglesOrder::yzx, kavel::EulerAnglesOrder::zxy, kavel::EulerAnglesOrder::zyx};
    for (const int64_t order : orders)
        for (const glm::vec3& a : angleSets)
        {
            const glm::mat4 m = kavel::EulerAngles::computeMatrix(a, order);
            kavel::EulerAngles e(0.0, 0.0, 0.0, order);
            e.setFromMatrix(m);
            EXPECT_LT(maxDifference(e.getMatrix(), m), 1e-4f)
                << "order " << order << " angles " << a.x << " " << a.y << " " << a.z;
        }
}

TEST_F(TypeTest, ZxyAnglesComeOutInTheirDocumentedRanges)
{
    // y in [0, π], x in [0, 2π); z in [0, π] whenever the rotation has such
    // angles, which then come back as they were.
    const glm::vec3 inRange[] = {{0.4f, 0.3f, 0.6f}, {5.5f, 1.0f, 1.2f}, {2.0f, 2.2f, 0.1f},
                                 {3.5f, 0.2f, 1.5f}, {5.5f, 1.0f, 2.0f}, {1.0f, 2.5f, 3.0f}};
    for (const glm::vec3& a : inRange)
    {
        kavel::EulerAngles e(0.0, 0.0, 0.0, kavel::EulerAnglesOrder::zxy);
        e.setFromMatrix(kavel::EulerAngles::computeMatrix(a, kavel::EulerAnglesOrder::zxy));
        EXPECT_LT(glm::length(anglesOf(e) - a), 1e-4f) << a.x << " " << a.y << " " << a.z;
    }
    // Rotations whose angles need a negative y or z: y is still in its range.
    const glm::vec3 outOfRange[] = {{0.4f, 0.3f, -0.6f}, {0.4f, -0.3f, 0.6f}, {6.0f, -2.0f, -0.1f}};
    for (const glm::vec3& a : outOfRange)
    {
        const glm::mat4 m = kavel::EulerAngles::computeMatrix(a, kavel::EulerAnglesOrder::zxy);
        kavel::EulerAngles e(0.0, 0.0, 0.0, kavel::EulerAnglesOrder::zxy);
        e.setFromMatrix(m);
        const glm::vec3 got = anglesOf(e);
        EXPECT_GE(got.y, 0.0f);
        EXPECT_LE(got.y, pi + 1e-5f);
        EXPECT_GE(got.x, 0.0f);
        EXPECT_LT(got.x, 2.0f * pi);
        EXPECT_LT(maxDifference(e.getMatrix(), m), 1e-4f) << a.x << " " << a.y << " " << a.z;
    }
}

TEST_F(TypeTest, AnUnknownOrderOnlyStoresItself)
{
    kavel::EulerAngles e(0.1, 0.2, 0.3, kavel::EulerAnglesOrder::xyz);
    {
        // Under assignment the order change itself does not re-express.
        const qix::ScopedAssignment assignment(e);
        e.setFromMatrixInOrder(rotation(1.0f, {0, 0, 1}), 9);
    }
    EXPECT_EQ(e.order.getValue(), 9);
    EXPECT_FLOAT_EQ(e.x.getValue(), 0.1);
    EXPECT_FLOAT_EQ(e.y.getValue(), 0.2);
    EXPECT_FLOAT_EQ(e.z.getValue(), 0.3);
    EXPECT_EQ(maxDifference(e.getMatrix(), glm::mat4(1.0f)), 0.0f);
}

TEST_F(TypeTest, AnOrderChangeKeepsTheOrientation)
{
    const int64_t targets[] = {kavel::EulerAnglesOrder::zyx, kavel::EulerAnglesOrder::xzy, kavel::EulerAnglesOrder::yxz,
                               kavel::EulerAnglesOrder::yzx, kavel::EulerAnglesOrder::zxy};
    for (const int64_t target : targets)
    {
        kavel::EulerAngles e(0.3, -0.2, 0.5, kavel::EulerAnglesOrder::xyz);
        const glm::mat4 before = e.getMatrix();
        e.order.setValue(target);
        EXPECT_EQ(e.order.getValue(), target);
        EXPECT_EQ(e.getCachedOrder(), target);
        EXPECT_LT(maxDifference(e.getMatrix(), before), 1e-4f) << "to order " << target;
        EXPECT_GT(glm::length(anglesOf(e) - glm::vec3(0.3f, -0.2f, 0.5f)), 1e-3f) << "the angles are re-expressed";
    }

    kavel::EulerAngles assigned(0.3, -0.2, 0.5, kavel::EulerAnglesOrder::xyz);
    {
        const qix::ScopedAssignment assignment(assigned);
        assigned.order.setValue(kavel::EulerAnglesOrder::zyx);
    }
    EXPECT_EQ(anglesOf(assigned), glm::vec3(0.3f, -0.2f, 0.5f)) << "while assigned, only the order is stored";
}

TEST_F(TypeTest, AnglesLoadedInAnotherOrderKeepTheirOrientationWhenReordered)
{
    kavel::EulerAngles e;
    ASSERT_TRUE(load(e, "{x=0.3, y=-0.2, z=0.5, order=\"zyx\"}")) << errors.joinIntoString("\n");
    EXPECT_EQ(e.order.getValue(), kavel::EulerAnglesOrder::zyx);
    EXPECT_EQ(e.getCachedOrder(), kavel::EulerAnglesOrder::zyx);
    const glm::mat4 loaded = e.getMatrix();
    EXPECT_LT(
        maxDifference(loaded, kavel::EulerAngles::computeMatrix({0.3f, -0.2f, 0.5f}, kavel::EulerAnglesOrder::zyx)),
        1e-6f)
        << "loading does not re-express the loaded angles";
    e.order.setValue(kavel::EulerAnglesOrder::yzx);
    EXPECT_LT(maxDifference(e.getMatrix(), loaded), 1e-4f);

    // A copy and a conversion bring the remembered order along as well.
    kavel::EulerAngles copy;
    e.copyTo(copy);
    EXPECT_EQ(copy.getCachedOrder(), kavel::EulerAnglesOrder::yzx);
    const kavel::EulerAngles constructed(e);
    EXPECT_EQ(constructed.getCachedOrder(), kavel::EulerAnglesOrder::yzx);
    copy.order.setValue(kavel::EulerAnglesOrder::xyz);
    EXPECT_LT(maxDifference(copy.getMatrix(), loaded), 1e-4f);
}

TEST_F(TypeTest, QuaternionsGiveXyzAnglesAndAxisAnglesGiveXzy)
{
    kavel::EulerAngles e(0.0, 0.0, 0.0, kavel::EulerAnglesOrder::zyx);
    e.setFromQuaternion(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(anglesOf(e), glm::vec3(0.0f));
    EXPECT_EQ(e.order.getValue(), kavel::EulerAnglesOrder::xyz);

    const glm::vec3 axes[] = {glm::normalize(glm::vec3(1, 2, 3)), glm::normalize(glm::vec3(-0.5f, 0.2f, 1.0f)),
                              glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)};
    for (const glm::vec3& axis : axes)
        for (const float angle : {0.4f, -1.2f, 2.0f})
        {
            const glm::quat q = glm::angleAxis(angle, axis);
            kavel::EulerAngles fromQuaternion(0.0, 0.0, 0.0, kavel::EulerAnglesOrder::yzx);
            fromQuaternion.setFromQuaternion(q);
            EXPECT_EQ(fromQuaternion.order.getValue(), kavel::EulerAnglesOrder::xyz);
            EXPECT_LT(maxDifference(fromQuaternion.getMatrix(), glm::mat4_cast(q)), 1e-4f);

            kavel::EulerAngles fromAxisAngle(0.0, 0.0, 0.0, kavel::EulerAnglesOrder::zyx);
            fromAxisAngle.setFromAxisAngle(glm::dvec3(axis), angle);
            EXPECT_EQ(fromAxisAngle.order.getValue(), kavel::EulerAnglesOrder::xzy);
            EXPECT_EQ(fromAxisAngle.getCachedOrder(), kavel::EulerAnglesOrder::xzy);
            EXPECT_LT(maxDifference(fromAxisAngle.getMatrix(), glm::mat4_cast(q)), 1e-4f)
                << axis.x << " " << axis.y << " " << axis.z << " by " << angle;
        }
}

TEST_F(TypeTest, TheRotationVectorIsTheAxisTimesTheAngle)
{
    const glm::dvec3 axis = glm::normalize(glm::dvec3(0.3, -0.4, 0.8));
    kavel::EulerAngles e;
    e.setFromAxisAngle(axis, 0.9);
    const glm::dvec3 v = e.toAxisAngle();
    EXPECT_NEAR(glm::length(v), 0.9, 1e-9);
    EXPECT_NEAR(glm::dot(glm::normalize(v), axis), 1.0, 1e-9);
    EXPECT_EQ(kavel::EulerAngles().toAxisAngle(), glm::dvec3(0.0)) << "no rotation: the zero vector";
}

TEST_F(TypeTest, EulerAnglesConvertWithVectorsAndExposeThreeComponents)
{
    kavel::EulerAngles e;
    graphics::Vector3d source(nullptr, 0.1, 0.2, 0.3);
    ASSERT_TRUE(e.canConvertFrom(source));
    e.convertFrom(source);
    EXPECT_FLOAT_EQ(e.z.getValue(), 0.3);
    graphics::Vector3d target;
    ASSERT_TRUE(e.canAssignTo(target));
    e.assignTo(target);
    EXPECT_FLOAT_EQ(static_cast<float>(target.getValue(1)), 0.2f);
    EXPECT_EQ(e.getNumNumericComponents(), 3);
    EXPECT_EQ(e.getNumericComponent(7), &e.z);
    EXPECT_TRUE(e.isTransactionUnit());
}

TEST_F(TypeTest, DirectionsFromVectors)
{
    struct Case
    {
        glm::vec3 vector;
        float theta;
        float phi;
    };
    const Case cases[] = {{{0, 1, 0}, 0.0f, 0.0f},
                          {{-1, 0, 0}, pi / 2, 3 * pi / 2},
                          {{1, 0, 0}, pi / 2, pi / 2},
                          {{0, 0, 2}, pi / 2, 0.0f},
                          {{0, -3, 0}, pi, 0.0f}};
    for (const Case& c : cases)
    {
        kavel::Direction3d d(0.7, 0.9);
        d.setFromVector(c.vector);
        EXPECT_NEAR(d.theta.getValue(), c.theta, 1e-6);
        EXPECT_NEAR(d.phi.getValue(), c.phi, 1e-6);
        EXPECT_LT(glm::length(d.toVector() - glm::normalize(c.vector)), 1e-5f);
    }
    kavel::Direction3d kept(0.7, 0.9);
    kept.setFromVector(glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(kept.theta.getValue(), 0.7);
    EXPECT_FLOAT_EQ(kept.phi.getValue(), 0.9);

    // toVector is (sin t sin p, cos t, sin t cos p) for any angles.
    const kavel::Direction3d d(1.1, 4.0);
    const glm::vec3 expected(std::sin(1.1f) * std::sin(4.0f), std::cos(1.1f), std::sin(1.1f) * std::cos(4.0f));
    EXPECT_LT(glm::length(d.toVector() - expected), 1e-5f);
    graphics::Vector3d target;
    ASSERT_TRUE(d.canAssignTo(target));
    d.assignTo(target);
    EXPECT_LT(glm::length(target.getVector() - expected), 1e-5f);
}

TEST_F(TypeTest, DirectionMembersListPhiFirst)
{
    kavel::Direction3d d(0.25, 0.75);
    EXPECT_EQ(d.getVariable(0), &d.phi);
    EXPECT_EQ(d.getVariable(1), &d.theta);
}

TEST_F(TypeTest, PositionsAreVectorsOfMetersOfTheirOwnClass)
{
    kavel::Position3d p(1.0, 2.0, 3.0);
    EXPECT_EQ(p.getClass(), kavel::Position3d::getStaticClass());
    EXPECT_EQ(p.getX()->getClass()->getName(), "Meters");
    EXPECT_EQ(p.getVector(), glm::vec3(1, 2, 3));
    const kavel::Anchor3d anchor;
    EXPECT_EQ(anchor.getClass(), kavel::Anchor3d::getStaticClass());
    const std::unique_ptr<kavel::Position3d> sum(kavel::Position3d::fromSum({1, 2, 3}, {1, 1, 1}));
    EXPECT_EQ(sum->getVector(), glm::vec3(2, 3, 4));
    const std::unique_ptr<kavel::Position3d> scaled(kavel::Position3d::fromScaledVector({1, 2, 3}, 2.0f));
    EXPECT_EQ(scaled->getVector(), glm::vec3(2, 4, 6));
    ASSERT_TRUE(load(p, "{x=4, y=5, z=6}")) << errors.joinIntoString("\n");
    EXPECT_EQ(p.getVector(), glm::vec3(4, 5, 6));
    const qix::StatePtr presets = kavel::Position3d::getStaticClass()->getAttribute("presets");
    ASSERT_NE(presets, nullptr);
    EXPECT_TRUE(presets->toString().startsWith("{center = {x = 0, y = 0, z = 0}, xAxis")) << presets->toString();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
