#include "Plugins/Layer/Placement/PlacementTestSupport.h"

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/VectorMath.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using placementtest::matricesNear;

using Corners = std::array<glm::vec2, 4>;

const Corners unitCorners = {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f, 1.0f),
                             glm::vec2(0.0f, 1.0f)};
// A quadrilateral in general position: no two sides parallel.
const Corners skewed = {glm::vec2(0.1f, 0.15f), glm::vec2(0.85f, 0.05f), glm::vec2(0.7f, 0.9f), glm::vec2(0.2f, 0.7f)};

glm::vec2 mapPoint(const glm::mat4& m, const glm::vec2& u)
{
    const glm::vec4 q = m * glm::vec4(u, 0.0f, 1.0f);
    return glm::vec2(q) / q.w;
}

bool isFinite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

float largestCornerDistance(const Corners& a, const Corners& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < 4; ++i)
        largest = std::fmax(largest, glm::distance(a[i], b[i]));
    return largest;
}

// Where the placement's transform draws a content point.
glm::vec2 drawnAt(kavel::Placement2d& placement, const glm::vec2& u)
{
    const qix::Ref<kavel::Transform2d> transform = placement.getTransform2d();
    glm::vec2 q(NAN);
    if (transform)
        transform->transformPosition(u, q);
    return q;
}

// The holder's parametric placement stays in `placement`; the placements
// under test go into its other two members, measured against the same
// canvases.
class QuadrilateralPlacements : public placementtest::ParametricPlacementTest
{
protected:
    template <class T>
    T* put(const char* className, qix::OwnedPointer<kavel::Placement2d>& member)
    {
        const auto made = layerplugintest::makeByName<T>(className);
        if (!made)
            return nullptr;
        member.set(made.get(), true);
        return made.get();
    }
    template <class T>
    T* put(const char* className)
    {
        return put<T>(className, holder->frame);
    }
};

TEST_F(QuadrilateralPlacements, TheFitFillsAnyCanvasAndTakesNothingOver)
{
    auto* fit = put<kavel::Fit2dPlacement>("Fit2dPlacement");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->getTransformClass(), kavel::Homogeneous2dTransform::getStaticClass());
    const glm::vec2 canvases[] = {{200.0f, 100.0f}, {100.0f, 300.0f}, {0.0f, 0.0f}};
    placement->rotation.setValue(0.7, true);
    placement->position.setPoint({0.2f, 0.9f}, true);
    for (const glm::vec2& canvas : canvases)
    {
        SCOPED_TRACE(canvas.x);
        setCanvases(canvas, {50.0f, 70.0f});
        fit->setFromMatrix(placement->getMatrix());
        fit->assignFromPlacement(*placement, glm::mat3(2.0f), true);
        EXPECT_TRUE(matricesNear(fit->getMatrix(), glm::mat4(1.0f), 0.0f));
    }
}

TEST_F(QuadrilateralPlacements, DefaultCornersGiveTheIdentityAndAParallelogramTheSameMapForBoth)
{
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->frame);
    auto* bilinear = put<kavel::Bilinear2dPlacement>("Bilinear2dPlacement", holder->extractor);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(bilinear, nullptr);
    EXPECT_EQ(perspective->getTransformClass(), kavel::Homogeneous2dTransform::getStaticClass());
    EXPECT_EQ(bilinear->getTransformClass(), kavel::Bilerp2dTransform::getStaticClass());

    const glm::vec2 samples[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.25f, 0.8f}, {0.9f, 0.1f}};
    struct Case
    {
        const char* name;
        Corners corners;
    };
    const glm::vec2 a(0.1f, 0.2f), b(0.7f, 0.3f), d(0.2f, 0.8f);
    const Case cases[] = {{"default corners, as the fit", unitCorners}, {"a parallelogram", {a, b, b + d - a, d}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        perspective->position.setCorners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        bilinear->position.setCorners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        for (const glm::vec2& u : samples)
        {
            // Both are affine here: a + u (b - a) + v (d - a).
            const glm::vec2 expected =
                c.corners[0] + u.x * (c.corners[1] - c.corners[0]) + u.y * (c.corners[3] - c.corners[0]);
            EXPECT_NEAR(glm::distance(drawnAt(*perspective, u), expected), 0.0f, 1e-5f) << u.x << ", " << u.y;
            EXPECT_NEAR(glm::distance(drawnAt(*bilinear, u), expected), 0.0f, 1e-5f) << u.x << ", " << u.y;
        }
    }
    perspective->position.resetCorners();
    bilinear->position.resetCorners();
    EXPECT_TRUE(matricesNear(perspective->getMatrix(), glm::mat4(1.0f), 1e-6f));
    EXPECT_TRUE(matricesNear(bilinear->getMatrix(), glm::mat4(1.0f), 1e-6f));
}

TEST_F(QuadrilateralPlacements, BothPinTheCornersAndTheBilinearCachesThePerspectiveMatrix)
{
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->frame);
    auto* bilinear = put<kavel::Bilinear2dPlacement>("Bilinear2dPlacement", holder->extractor);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(bilinear, nullptr);
    perspective->position.setCorners(skewed[0], skewed[1], skewed[2], skewed[3]);
    bilinear->position.setCorners(skewed[0], skewed[1], skewed[2], skewed[3]);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(glm::distance(mapPoint(perspective->getMatrix(), unitCorners[i]), skewed[i]), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(drawnAt(*bilinear, unitCorners[i]), skewed[i]), 0.0f, 1e-5f);
    }
    const glm::mat4 expected =
        kavel::xyHomographyToMat4(kavel::estimateHomography(skewed[0], skewed[1], skewed[2], skewed[3]));
    EXPECT_TRUE(matricesNear(perspective->getMatrix(), expected, 0.0f));
    EXPECT_TRUE(matricesNear(bilinear->getMatrix(), expected, 1e-5f));

    // Off a parallelogram the two differ inside: the bilinear centre is the
    // corners' mean, the perspective one where the diagonals cross.
    const glm::vec2 mean = (skewed[0] + skewed[1] + skewed[2] + skewed[3]) / 4.0f;
    EXPECT_NEAR(glm::distance(drawnAt(*bilinear, {0.5f, 0.5f}), mean), 0.0f, 1e-5f);
    EXPECT_GT(glm::distance(drawnAt(*perspective, {0.5f, 0.5f}), mean), 1e-3f);
}

TEST_F(QuadrilateralPlacements, DegenerateCornersGiveAFiniteLeastSquaresMatrix)
{
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement");
    ASSERT_NE(perspective, nullptr);
    struct Case
    {
        const char* name;
        Corners corners;
    };
    const Case cases[] = {
        {"three corners on a line",
         {glm::vec2(0.0f, 0.0f), glm::vec2(0.5f, 0.5f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f)}},
        {"two equal corners",
         {glm::vec2(0.2f, 0.2f), glm::vec2(0.2f, 0.2f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f)}},
        {"all at one point", {glm::vec2(0.3f), glm::vec2(0.3f), glm::vec2(0.3f), glm::vec2(0.3f)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        perspective->position.setCorners(c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
        const glm::mat4 m = perspective->getMatrix();
        EXPECT_TRUE(isFinite(m));
        // The minimum-norm solution of the same system, unchanged.
        EXPECT_TRUE(matricesNear(m,
                                 kavel::xyHomographyToMat4(
                                     kavel::estimateHomography(c.corners[0], c.corners[1], c.corners[2], c.corners[3])),
                                 0.0f));
        juce::ignoreUnused(perspective->contains(glm::vec3(0.5f, 0.5f, 0.0f)));
    }

    // A corner that is not a number leaves the solver nothing to solve: the
    // matrix is not finite either, and nothing reads past the solver's ends.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    const float infinite = std::numeric_limits<float>::infinity();
    for (const glm::vec2& corner : {glm::vec2(notANumber, 0.0f), glm::vec2(0.0f, infinite)})
    {
        perspective->position.setCorners(corner, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f});
        EXPECT_FALSE(isFinite(perspective->getMatrix()));
        juce::ignoreUnused(perspective->contains(glm::vec3(0.5f, 0.5f, 0.0f)));
    }
}

TEST_F(QuadrilateralPlacements, FromAMatrixOrAnotherPlacementTheCornersGoWhereThatPutsTheContentsCorners)
{
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->frame);
    auto* other = put<kavel::Bilinear2dPlacement>("Bilinear2dPlacement", holder->extractor);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(other, nullptr);
    placement->rotation.setValue(0.6, true);
    placement->position.setPoint({0.4f, 0.55f}, true);
    placement->anchor.setPoint({0.3f, 0.6f}, true);
    placement->horizontalFlip.setValue(true, true);
    factorScale()->scaleFactor.setSize(0.5, 0.3, true);
    const glm::mat4 m = placement->getMatrix();

    Corners expected;
    for (size_t i = 0; i < 4; ++i)
        expected[i] = mapPoint(m, unitCorners[i]);
    perspective->setFromMatrix(m);
    EXPECT_LT(largestCornerDistance(perspective->position.getCorners(), expected), 1e-6f);
    EXPECT_TRUE(matricesNear(perspective->getMatrix(), m, 1e-5f));

    // Another kind of placement: the same corners, then the canvas matrix.
    const glm::mat3 k(glm::vec3(0.5f, 0.0f, 0.0f), glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.25f, -0.1f, 1.0f));
    Corners mapped;
    for (size_t i = 0; i < 4; ++i)
        mapped[i] = kavel::applyHomography(k, expected[i]);
    perspective->position.resetCorners();
    perspective->assignFromPlacement(*placement, k, false);
    EXPECT_LT(largestCornerDistance(perspective->position.getCorners(), mapped), 1e-5f);

    // Another quadrilateral placement: its own corners, mapped.
    other->position.setCorners(skewed[0], skewed[1], skewed[2], skewed[3]);
    for (size_t i = 0; i < 4; ++i)
        mapped[i] = kavel::applyHomography(k, skewed[i]);
    perspective->assignFromPlacement(*other, k, false);
    EXPECT_LT(largestCornerDistance(perspective->position.getCorners(), mapped), 1e-6f);
}

TEST_F(QuadrilateralPlacements, WithSnapTheCornersGoOntoWholePixels)
{
    setCanvases({1920.0f, 1080.0f}, {1920.0f, 1080.0f});
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->frame);
    auto* other = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->extractor);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(other, nullptr);
    other->position.setCorners({0.10001f, 0.2f}, {0.9f, 0.10003f}, {0.8f, 0.8f}, {0.31f, 0.91f});

    perspective->assignFromPlacement(*other, glm::mat3(1.0f), false);
    EXPECT_EQ(perspective->position.getCorners(), other->position.getCorners());

    perspective->assignFromPlacement(*other, glm::mat3(1.0f), true);
    const Corners snapped = perspective->position.getCorners();
    EXPECT_FLOAT_EQ(snapped[0].x, 192.0f / 1920.0f);
    EXPECT_FLOAT_EQ(snapped[1].y, 108.0f / 1080.0f);
    for (const glm::vec2& corner : snapped)
    {
        EXPECT_NEAR(corner.x * 1920.0f, std::round(corner.x * 1920.0f), 1e-3f);
        EXPECT_NEAR(corner.y * 1080.0f, std::round(corner.y * 1080.0f), 1e-3f);
    }
}

TEST_F(QuadrilateralPlacements, TheTextListsTheCornersInOrderAndTheAnchorIsHidden)
{
    auto* perspective = put<kavel::Perspective2dPlacement>("Perspective2dPlacement", holder->frame);
    auto* bilinear = put<kavel::Bilinear2dPlacement>("Bilinear2dPlacement", holder->extractor);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(bilinear, nullptr);
    // Each corner as its own text gives it (in percent), a first, d last.
    const char* expected = "Canvas2dPosition(0, 0), Canvas2dPosition(100, 0), Canvas2dPosition(100, 100), "
                           "Canvas2dPosition(0, 100)";
    EXPECT_EQ(perspective->toString(), expected);
    EXPECT_EQ(bilinear->toString(), expected);
    for (kavel::Placement2d* p :
         {static_cast<kavel::Placement2d*>(perspective), static_cast<kavel::Placement2d*>(bilinear)})
    {
        EXPECT_FALSE(p->isVariableVisible(&p->anchor));
        EXPECT_TRUE(p->isVariableVisible(p->getVariableByName("position")));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
