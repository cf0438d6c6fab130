#include "RecordingRenderer.h"
#include "TypeTestSupport.h"

#include <KavelSDK/Type/Precision.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/Shapes.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <Eigen/QR>

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::RecordingRenderer;
using typetest::TypeTest;

namespace
{
float maxDifference(const glm::mat3& a, const glm::mat3& b)
{
    float d = 0.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            d = std::max(d, std::abs(a[c][r] - b[c][r]));
    return d;
}

bool isFinite(const glm::mat3& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

// A class derived from the 3x3 matrix: the ellipse assigns only to the class itself.
class DerivedMatrix : public graphics::Matrix3d
{
    QIX_CLASS(DerivedMatrix, graphics::Matrix3d)
};
} // namespace

TEST_F(TypeTest, HelpersDrawOnlyWhenSelectedAndTheDrawBegins)
{
    kavel::Segment3d segment;
    segment.begin.setValues(1, 2, 3);
    segment.end.setValues(4, 5, 6);
    RecordingRenderer renderer;
    segment.renderBuiltinHelpers(renderer, false);
    EXPECT_TRUE(renderer.calls.isEmpty());
    segment.renderBuiltinHelpers(renderer, true);
    EXPECT_EQ(renderer.calls.joinIntoString(" | "),
              "begin 1 1 1 1 | line (1,2,3) (4,5,6) | point (1,2,3) 3 | point (4,5,6) 3 | end");

    RecordingRenderer refusing;
    refusing.canBegin = false;
    segment.renderBuiltinHelpers(refusing, true);
    EXPECT_EQ(refusing.calls.joinIntoString(" | "), "begin 1 1 1 1") << "nothing drawn, nothing ended";

    kavel::Segment2d flat;
    flat.end.setPoint({0.5f, 0.25f}, false);
    RecordingRenderer flatRenderer;
    flat.renderBuiltinHelpers(flatRenderer, true);
    EXPECT_EQ(flatRenderer.calls.joinIntoString(" | "),
              "begin 1 1 1 1 | line (0,0,0) (0.5,0.25,0) | point (0,0,0) 3 | point (0.5,0.25,0) 3 | end");

    kavel::Quadrilateral quad;
    RecordingRenderer quadRenderer;
    quad.renderBuiltinHelpers(quadRenderer, true);
    EXPECT_EQ(quadRenderer.calls.joinIntoString(" | "),
              "begin 1 1 1 1 | line (0,0,0) (1,0,0) | line (1,0,0) (1,1,0) | line (1,1,0) (0,1,0) | "
              "line (0,1,0) (0,0,0) | point (0,0,0) 3 | point (1,0,0) 3 | point (1,1,0) 3 | point (0,1,0) 3 | end");
}

TEST_F(TypeTest, SegmentsAssignToMatricesRowByRow)
{
    kavel::Segment3d segment;
    segment.begin.setValues(1, 2, 3);
    segment.end.setValues(4, 5, 6);
    graphics::Matrix3d m;
    ASSERT_TRUE(segment.canAssignTo(m));
    segment.assignTo(m);
    EXPECT_EQ(m.x.getVector(), glm::vec3(1, 2, 3));
    EXPECT_EQ(m.y.getVector(), glm::vec3(4, 5, 6));
    EXPECT_EQ(m.z.getVector(), glm::vec3(0, 0, 0)) << "the identity's last member is cleared";

    kavel::Segment2d flat;
    flat.begin.setPoint({0.25f, 0.5f}, false);
    flat.end.setPoint({0.75f, 1.0f}, false);
    flat.assignTo(m);
    EXPECT_EQ(m.x.getVector(), glm::vec3(0.25f, 0.5f, 0));
    EXPECT_EQ(m.y.getVector(), glm::vec3(0.75f, 1.0f, 0));
}

TEST_F(TypeTest, SpheresAsVectorsMatricesAndText)
{
    kavel::Sphere sphere;
    graphics::Vector4d v(9.0);
    ASSERT_TRUE(sphere.canAssignTo(v));
    sphere.assignTo(v);
    EXPECT_EQ(v.getVector(), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(sphere.toString(), sphere.center.toString() + " 1");

    kavel::Sphere moved({1, 2, 3}, 2.0);
    const glm::mat4 m = moved.getMatrix();
    EXPECT_EQ(m[0], glm::vec4(2, 0, 0, 0));
    EXPECT_EQ(m[3], glm::vec4(1, 2, 3, 1));
    EXPECT_EQ(moved.getNumNumericComponents(), 4);
    EXPECT_EQ(moved.getNumericComponent(3), &moved.radius);
    EXPECT_FALSE(moved.equals(sphere));
    moved.copyTo(sphere);
    EXPECT_TRUE(moved.equals(sphere));
    moved.copyTo(moved);
    EXPECT_FLOAT_EQ(moved.radius.getValue(), 2.0);
    const glm::vec3 p = kavel::sphericalToCartesian(2.0f, glm::half_pi<float>(), glm::half_pi<float>());
    EXPECT_LT(glm::length(p - glm::vec3(2, 0, 0)), 1e-6f);
}

TEST_F(TypeTest, EllipsesMapTheUnitCircleOnTheirCanvas)
{
    typetest::CanvasHolder holder;
    holder.canvas.setResolution(100, 100);
    auto* ellipse = new kavel::Ellipse();
    const qix::Ref<kavel::Ellipse> keep(ellipse);
    holder.hold(*ellipse);
    const glm::mat3 expected(glm::vec3(0.5f, 0, 0), glm::vec3(0, -0.5f, 0), glm::vec3(0.5f, 0.5f, 1));
    EXPECT_LT(maxDifference(ellipse->getTransform(), expected), 1e-6f);

    graphics::Matrix3d m;
    ASSERT_TRUE(ellipse->canAssignTo(m));
    ellipse->assignTo(m);
    EXPECT_LT(maxDifference(m.getMatrix(), glm::mat3(glm::vec3(2, 0, 0), glm::vec3(0, -2, 0), glm::vec3(-1, 1, 1))),
              1e-5f);

    declareTestClass("DerivedMatrix", DerivedMatrix::createClassObject());
    {
        DerivedMatrix derived;
        ASSERT_EQ(derived.getClass(), DerivedMatrix::getStaticClass());
        ellipse->assignTo(derived);
        EXPECT_EQ(derived.getMatrix(), glm::mat3(1.0f)) << "the object rule, not the inverse transform";
    }
    undeclareTestClass(DerivedMatrix::getStaticClass());

    // A 2:1 canvas scales the y of the rotated width and the x of the rotated height.
    holder.canvas.setResolution(200, 100);
    ellipse->rotation.setValue(glm::half_pi<double>(), false);
    const glm::mat3 wide = ellipse->getTransform();
    EXPECT_NEAR(wide[0][1], 0.5f * 2.0f, 1e-6f);
    EXPECT_NEAR(wide[1][0], 0.5f / 2.0f, 1e-6f);

    RecordingRenderer renderer;
    ellipse->renderBuiltinHelpers(renderer, true);
    EXPECT_EQ(renderer.calls.joinIntoString(" | "),
              "begin 1 1 1 1 | push | arc (0,0,0) (1,0,0) (0,1,0) 0 6.283 | pop | end");
    EXPECT_EQ(renderer.pushed[3], glm::vec4(0.5f, 0.5f, 0, 1));
}

TEST_F(TypeTest, EllipsesStayFiniteWithoutACanvasExtent)
{
    struct Case
    {
        const char* what;
        bool held;
        float width, height;
    };
    const Case cases[] = {{"no canvas", false, 0, 0}, {"0 x 0 canvas", true, 0, 0}, {"zero width", true, 0, 100}};
    for (const Case& c : cases)
    {
        typetest::CanvasHolder holder;
        holder.canvas.setResolution(c.width, c.height);
        auto* ellipse = new kavel::Ellipse();
        const qix::Ref<kavel::Ellipse> keep(ellipse);
        if (c.held)
            holder.hold(*ellipse);
        ellipse->rotation.setValue(0.3, false);
        EXPECT_TRUE(isFinite(ellipse->getTransform())) << c.what;
        graphics::Matrix3d m;
        ellipse->assignTo(m);
        EXPECT_TRUE(isFinite(m.getMatrix())) << c.what;
        if (c.held)
            ellipse->setOwner(nullptr);
    }
}

TEST_F(TypeTest, QuadrilateralHomographies)
{
    struct Case
    {
        const char* what;
        glm::vec2 a, b, c, d;
        glm::mat3 expected;
    };
    const Case cases[] = {
        {"unit square", {0, 0}, {1, 0}, {1, 1}, {0, 1}, glm::mat3(1.0f)},
        {"doubled",
         {0, 0},
         {2, 0},
         {2, 2},
         {0, 2},
         glm::mat3(glm::vec3(2, 0, 0), glm::vec3(0, 2, 0), glm::vec3(0, 0, 1))},
        {"moved",
         {0.1f, 0},
         {1.1f, 0},
         {1.1f, 1},
         {0.1f, 1},
         glm::mat3(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0.1f, 0, 1))},
    };
    for (const Case& c : cases)
        EXPECT_LT(maxDifference(kavel::estimateHomography(c.a, c.b, c.c, c.d), c.expected), 1e-5f) << c.what;

    // A trapezoid: the corners come back, and the left edge maps onto a-d.
    const glm::vec2 a(0, 0), b(1, 0), c(0.75f, 1), d(0.25f, 1);
    const glm::mat3 h = kavel::estimateHomography(a, b, c, d);
    const auto apply = [&h](glm::vec2 p) {
        const glm::vec3 q = h * glm::vec3(p, 1.0f);
        return glm::vec2(q) / q.z;
    };
    EXPECT_LT(glm::length(apply({1, 1}) - c), 1e-5f);
    EXPECT_LT(glm::length(apply({0.5f, 1}) - glm::vec2(0.5f, 1)), 1e-5f);
    const glm::vec2 left = apply({0, 0.5f});
    EXPECT_NEAR(left.x * d.y - left.y * d.x, 0.0f, 1e-5f) << "on the line a-d";
    EXPECT_GT(left.y, 0.0f);
    EXPECT_LT(left.y, 1.0f);
}

TEST_F(TypeTest, CollinearCornersGiveTheMinimumNormSolution)
{
    const glm::vec2 a(0, 0), b(1, 0), c(2, 0), d(3, 0);
    Eigen::MatrixXd system;
    Eigen::VectorXd targets;
    kavel::buildHomographySystem({{{0, 0}, a}, {{1, 0}, b}, {{1, 1}, c}, {{0, 1}, d}}, system, targets);
    ASSERT_EQ(system.rows(), 8);
    ASSERT_EQ(system.cols(), 8);
    float residual = -1.0f;
    const Eigen::VectorXd h = kavel::solveLeastSquares(system, targets, residual);
    // The minimum-norm least-squares solution, through the pseudo-inverse.
    const Eigen::VectorXd expected = system.completeOrthogonalDecomposition().solve(targets);
    EXPECT_LT((h - expected).norm(), 1e-6 * std::max(1.0, expected.norm()));
    EXPECT_NEAR(residual, (system * expected - targets).norm(), 1e-4);
    const glm::mat3 m = kavel::estimateHomography(a, b, c, d);
    EXPECT_TRUE(isFinite(m));
    EXPECT_EQ(m[2][2], 1.0f);

    float emptyResidual = -1.0f;
    EXPECT_EQ(kavel::solveLeastSquares(Eigen::MatrixXd(0, 8), Eigen::VectorXd(0), emptyResidual).size(), 8);
    EXPECT_EQ(emptyResidual, 0.0f);
}

TEST_F(TypeTest, TheEstimatorComputesOncePerChange)
{
    kavel::MatrixEstimatorQuadrilateral quad;
    EXPECT_LT(maxDifference(quad.getMatrix(), glm::mat3(1.0f)), 1e-5f);
    EXPECT_EQ(quad.getNumberOfEstimates(), 1);
    quad.translate({0.1f, 0.0f});
    EXPECT_EQ(quad.getNumberOfEstimates(), 1) << "not in the notification";
    EXPECT_NEAR(quad.getMatrix()[2][0], 0.1f, 1e-5f);
    EXPECT_EQ(quad.getNumberOfEstimates(), 2);
    quad.getMatrix();
    EXPECT_EQ(quad.getNumberOfEstimates(), 2);
    quad.c.setPoint({2.0f, 2.0f}, true);
    quad.getMatrix();
    quad.getMatrix();
    EXPECT_EQ(quad.getNumberOfEstimates(), 3);

    kavel::Quadrilateral box;
    box.setCorners({0, 0}, {1, 0.2f}, {0.8f, 1}, {-0.1f, 0.9f});
    const auto [low, high] = box.getBoundingBox();
    EXPECT_EQ(low, glm::vec2(-0.1f, 0));
    EXPECT_EQ(high, glm::vec2(1, 1));
    box.resetCorners();
    EXPECT_EQ(box.getCorners()[2], glm::vec2(1, 1));
}

TEST_F(TypeTest, PrecisionCountsFollowTheirUniformSwitch)
{
    kavel::Precision2d p(10);
    p.x.setValue(20, true);
    EXPECT_EQ(p.y.getValue(), 20);

    kavel::Precision2d apart(3, 8);
    EXPECT_FALSE(apart.uniform.getValue());
    apart.x.setValue(4, true);
    EXPECT_EQ(apart.y.getValue(), 8) << "not uniform: the other count stays";
    apart.x.setValue(3, true);
    apart.uniform.setValue(true, true);
    EXPECT_EQ(apart.x.getValue(), 5);
    EXPECT_EQ(apart.y.getValue(), 5);
    apart.uniform.setValue(false, true);
    EXPECT_EQ(apart.x.getValue(), 5);

    p.setPrecision(4, 9, true);
    EXPECT_EQ(p.x.getValue(), 4);
    EXPECT_EQ(p.y.getValue(), 9);
    EXPECT_TRUE(p.uniform.getValue());

    kavel::Precision3d q;
    q.uniform.setValue(false, true);
    q.x.setValue(2, true);
    q.y.setValue(3, true);
    q.z.setValue(7, true);
    q.uniform.setValue(true, true);
    EXPECT_EQ(glm::ivec3(q.x.getValue(), q.y.getValue(), q.z.getValue()), glm::ivec3(4, 4, 4));
    q.y.setValue(6, true);
    EXPECT_EQ(glm::ivec3(q.x.getValue(), q.y.getValue(), q.z.getValue()), glm::ivec3(6, 6, 6));
}

TEST_F(TypeTest, PrecisionConvertsFromAndAssignsToVectors)
{
    struct Case
    {
        glm::vec2 from;
        glm::ivec2 counts;
        bool uniform;
    };
    const Case cases[] = {{{2.5f, -3}, {3, 1}, false}, {{0.4f, 0.4f}, {1, 1}, true}, {{7.49f, 6.5f}, {7, 7}, true}};
    for (const Case& c : cases)
    {
        kavel::Precision2d p;
        graphics::Vector2d v(c.from);
        ASSERT_TRUE(p.canConvertFrom(v));
        p.convertFrom(v);
        EXPECT_EQ(glm::ivec2(p.x.getValue(), p.y.getValue()), c.counts) << c.from.x << "," << c.from.y;
        EXPECT_EQ(p.uniform.getValue(), c.uniform);
    }
    kavel::Precision2d p(3, 4);
    graphics::IVector2d iv;
    p.assignTo(iv);
    EXPECT_EQ(iv.getVector(), glm::ivec2(3, 4));
    graphics::Vector2d rv;
    p.assignTo(rv);
    EXPECT_EQ(rv.getVector(), glm::vec2(3, 4));

    kavel::Precision3d q;
    graphics::Vector3d v3(nullptr, 1.6, 2.2, 0.0);
    q.convertFrom(v3);
    EXPECT_EQ(glm::ivec3(q.x.getValue(), q.y.getValue(), q.z.getValue()), glm::ivec3(2, 2, 1));
    EXPECT_FALSE(q.uniform.getValue());
}

namespace
{
// An owner that bounds its precision with "maximum" on the declaration.
class BoundedPrecisionOwner : public qix::Object
{
public:
    kavel::Precision2d precision;

    QIX_CLASS(BoundedPrecisionOwner, Object, .members = {{QIX_MEMBER(precision), .attributes = {{"maximum", "16"}}}})
};
} // namespace

TEST_F(TypeTest, APrecisionIsBoundedByItsDeclaration)
{
    declareTestClass("BoundedPrecisionOwner", BoundedPrecisionOwner::createClassObject());
    BoundedPrecisionOwner owner;
    ASSERT_NE(owner.precision.getDeclaration(), nullptr);
    owner.precision.x.setValue(20, true);
    EXPECT_EQ(owner.precision.x.getValue(), 16);
    EXPECT_EQ(owner.precision.y.getValue(), 16);
    kavel::Precision2d free;
    free.x.setValue(20, true);
    EXPECT_EQ(free.x.getValue(), 20);
    undeclareTestClass(BoundedPrecisionOwner::getStaticClass());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
