// The Bezier control points and their grids, and the two grid warps on the
// processor: the grids they build, the transforms they fill, what they take
// over from matrices and other placements, and how they keep or rebuild a
// loaded grid.

#include "Plugins/Layer/Placement/PlacementTestSupport.h"

#include <Plugins/Layer/Placement/BezierPlacements.h>

#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::Bezier2dPlacement;
using kavel::Bezier2dTransform;
using kavel::BezierPatch2dPlacement;
using kavel::BezierPatch2dTransform;
using kavel::Canvas2dTangent;
using kavel::PointWithTangents2d;

// The placements under test go into the holder's `frame`, measured against
// its canvases (200 × 100 pixels unless a test says otherwise).
class BezierPlacements : public placementtest::ParametricPlacementTest
{
protected:
    template <class T>
    T* put(const char* className)
    {
        const auto made = layerplugintest::makeByName<T>(className);
        if (!made)
            return nullptr;
        holder->frame.set(made.get(), true);
        return made.get();
    }

    template <class T>
    static typename T::Transform* transformOf(T& placement)
    {
        const qix::Ref<kavel::Transform2d> transform = placement.getTransform2d();
        return qix::Object::castTo<typename T::Transform>(transform.get());
    }
};

glm::vec2 mapped(const kavel::Transform2d& transform, const glm::vec2& p)
{
    glm::vec2 q(NAN);
    EXPECT_TRUE(transform.transformPosition(p, q)) << p.x << ", " << p.y;
    return q;
}

// The largest distance between p and its image over a 9 × 9 grid of the
// unit square.
float largestMove(const kavel::Transform2d& transform)
{
    float largest = 0.0f;
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i)
        {
            const glm::vec2 p(static_cast<float>(i) / 8.0f, static_cast<float>(j) / 8.0f);
            const float d = glm::distance(mapped(transform, p), p);
            largest = std::isnan(d) ? INFINITY : std::fmax(largest, d);
        }
    return largest;
}

TEST_F(BezierPlacements, ALinkedTangentKeepsItsVectorsOppositeAndAnUnlinkedOneLeavesThemAlone)
{
    const auto tangent = layerplugintest::makeByName<Canvas2dTangent>("Canvas2dTangent");
    ASSERT_NE(tangent.get(), nullptr);
    EXPECT_TRUE(tangent->linked.getValue());
    EXPECT_TRUE(tangent->isTransactionUnit());

    tangent->positive.setPoint({0.1f, 0.2f}, true);
    EXPECT_EQ(tangent->negative.getPoint(), glm::vec2(-0.1f, -0.2f));
    tangent->negative.setPoint({0.3f, 0.0f}, true);
    EXPECT_EQ(tangent->positive.getPoint(), glm::vec2(-0.3f, 0.0f));

    // Linking again splits the difference.
    tangent->linked.setValue(false, true);
    tangent->positive.setPoint({0.2f, 0.0f}, true);
    tangent->negative.setPoint({-0.4f, 0.0f}, true);
    EXPECT_EQ(tangent->positive.getPoint(), glm::vec2(0.2f, 0.0f)) << "unlinked vectors are independent";
    tangent->negative.setPoint({-0.5f, 0.1f}, true);
    EXPECT_EQ(tangent->positive.getPoint(), glm::vec2(0.2f, 0.0f));
    tangent->negative.setPoint({-0.4f, 0.0f}, true);
    tangent->linked.setValue(true, true);
    EXPECT_NEAR(tangent->positive.getPoint().x, 0.3f, 1e-7f);
    EXPECT_NEAR(tangent->negative.getPoint().x, -0.3f, 1e-7f);
    EXPECT_EQ(tangent->positive.getPoint().y, 0.0f);

    // A load is taken as it comes, linked or not.
    ASSERT_TRUE(layerplugintest::loadText(
        *tangent, "{positive = {x = 0.25, y = 0.0}, negative = {x = 0.5, y = 0.5}, linked = True}"));
    EXPECT_EQ(tangent->positive.getPoint(), glm::vec2(0.25f, 0.0f));
    EXPECT_EQ(tangent->negative.getPoint(), glm::vec2(0.5f, 0.5f));
}

TEST_F(BezierPlacements, NumericComponentsComeInTheirOrder)
{
    const auto point = layerplugintest::makeByName<PointWithTangents2d>("PointWithTangents2d");
    ASSERT_NE(point.get(), nullptr);
    EXPECT_EQ(point->horizontal.getNumNumericComponents(), 4);
    const qix::Object* tangentOrder[] = {&point->horizontal.positive.x, &point->horizontal.positive.y,
                                         &point->horizontal.negative.x, &point->horizontal.negative.y};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(point->horizontal.getNumericComponent(k), tangentOrder[k]) << k;
    EXPECT_EQ(point->horizontal.getNumericComponent(4), nullptr);

    ASSERT_EQ(point->getNumNumericComponents(), 10);
    const qix::Object* pointOrder[] = {&point->x,
                                       &point->y,
                                       &point->horizontal.positive.x,
                                       &point->horizontal.positive.y,
                                       &point->horizontal.negative.x,
                                       &point->horizontal.negative.y,
                                       &point->vertical.positive.x,
                                       &point->vertical.positive.y,
                                       &point->vertical.negative.x,
                                       &point->vertical.negative.y};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(point->getNumericComponent(k), pointOrder[k]) << k;
    EXPECT_EQ(point->getNumericComponent(10), nullptr);
    EXPECT_EQ(point->getNumericComponent(-1), nullptr);
}

TEST_F(BezierPlacements, GridsResolveOnceCopyWithTheirSizeAndLabelTheirPoints)
{
    qix::Class* grid = qix::findClass("Grid2dVector(PointWithTangents2d)");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(qix::findClass("Grid2dVector(PointWithTangents2d)"), grid);
    EXPECT_EQ(grid->getName(), "Grid2dVector(PointWithTangents2d)");
    ASSERT_NE(grid->getBaseClass(), nullptr);
    EXPECT_EQ(grid->getBaseClass()->getName(), "ObjectGrid2dVector");
    const qix::Ref<qix::Object> made(grid->createObject());
    auto* source = qix::Object::castTo<kavel::ObjectGrid2dVector>(made.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getClass(), grid);
    EXPECT_EQ(source->getGridWidth(), 0u);
    EXPECT_EQ(source->getGridHeight(), 0u);
    EXPECT_EQ(source->getElementClass(), qix::findClass("PointWithTangents2d"));

    source->resize(12, true);
    source->setGridSize(4, 3);
    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(patch, nullptr);
    kavel::Grid2dVector<PointWithTangents2d>* points = &patch->controlPoints;
    qix::Object::castTo<PointWithTangents2d>(source->getElement(7))->horizontal.positive.setPoint({0.5f, 0.25f}, true);
    source->copyTo(*points);
    EXPECT_EQ(points->size(), 12);
    EXPECT_EQ(points->getGridWidth(), 4u);
    EXPECT_EQ(points->getGridHeight(), 3u);
    ASSERT_NE(points->getElement(7), nullptr);
    EXPECT_EQ(points->getElement(7)->horizontal.positive.getPoint(), glm::vec2(0.5f, 0.25f));
    EXPECT_NE(points->getElement(7), source->getElement(7));

    EXPECT_EQ(points->getElementLabel(5), "Point 2 - 2");
    EXPECT_EQ(points->getElementLabel(0), "Point 1 - 1");
    EXPECT_EQ(points->getElementLabel(11), "Point 4 - 3");
    const qix::Ref<qix::Object> plain(grid->createObject());
    auto* unsized = qix::Object::castTo<kavel::ObjectGrid2dVector>(plain.get());
    EXPECT_EQ(unsized->getElementLabel(5), unsized->qix::ObjectOwnedVector::getElementLabel(5));
    EXPECT_FALSE(unsized->getElementLabel(5).startsWith("Point "));
}

TEST_F(BezierPlacements, TheDefaultGridsAreTheIdentityWarp)
{
    auto* bezier = put<Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->controlPoints.size(), 0) << "a new placement has no points";
    EXPECT_EQ(bezier->getTransformClass(), Bezier2dTransform::getStaticClass());
    EXPECT_FALSE(bezier->isVariableVisible(&bezier->anchor));
    Bezier2dTransform* curve = transformOf(*bezier);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(bezier->controlPoints.size(), 16);
    EXPECT_EQ(bezier->controlPoints.getGridWidth(), 4u);
    EXPECT_EQ(bezier->controlPoints.getGridHeight(), 4u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            const glm::vec2 expected(static_cast<float>(i) / 3.0f, static_cast<float>(j) / 3.0f);
            EXPECT_EQ(bezier->controlPoints.getElement(j * 4 + i)->getPoint(), expected) << i << ", " << j;
        }
    EXPECT_EQ(curve->numHorizontalControlPoints.getValue(), 4);
    EXPECT_EQ(curve->numVerticalControlPoints.getValue(), 4);
    EXPECT_EQ(curve->controlPoints.getNumElements(), 32u);
    EXPECT_LT(largestMove(*curve), 1e-6f);
    EXPECT_TRUE(placementtest::matricesNear(bezier->getMatrix(), glm::mat4(1.0f), 1e-5f));

    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(patch, nullptr);
    EXPECT_TRUE(patch->isVariableVisible(&patch->anchor));
    BezierPatch2dTransform* patches = transformOf(*patch);
    ASSERT_NE(patches, nullptr);
    ASSERT_EQ(patch->controlPoints.size(), 16);
    for (const qix::Object* element : patch->controlPoints.getElements())
    {
        const auto* point = qix::Object::castTo<PointWithTangents2d>(element);
        ASSERT_NE(point, nullptr);
        EXPECT_NEAR(point->horizontal.positive.getPoint().x, 1.0f / 9.0f, 1e-7f);
        EXPECT_NEAR(point->horizontal.negative.getPoint().x, -1.0f / 9.0f, 1e-7f);
        EXPECT_NEAR(point->vertical.positive.getPoint().y, 1.0f / 9.0f, 1e-7f);
        EXPECT_NEAR(point->vertical.negative.getPoint().y, -1.0f / 9.0f, 1e-7f);
        EXPECT_EQ(point->horizontal.positive.getPoint().y, 0.0f);
    }
    EXPECT_EQ(patches->controlPoints.getNumElements(), 9u * 32u);
    EXPECT_LT(largestMove(*patches), 1e-6f);
}

TEST_F(BezierPlacements, TheLargestGridHasTheBinomialsOfDegreeFifteen)
{
    auto* bezier = put<Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(bezier, nullptr);
    bezier->precision.setPrecision(15, 15, true);
    Bezier2dTransform* curve = transformOf(*bezier);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(bezier->controlPoints.size(), 256);
    ASSERT_EQ(curve->horizontalBinomialCoefficients.getNumElements(), 16u);
    ASSERT_EQ(curve->verticalBinomialCoefficients.getNumElements(), 16u);
    const uint32_t row15[] = {1, 15, 105, 455, 1365, 3003, 5005, 6435, 6435, 5005, 3003, 1365, 455, 105, 15, 1};
    uint32_t largest = 0;
    for (size_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ(curve->horizontalBinomialCoefficients[k], row15[k]) << k;
        EXPECT_EQ(curve->verticalBinomialCoefficients[k], row15[k]) << k;
        largest = std::max(largest, curve->horizontalBinomialCoefficients[k]);
    }
    EXPECT_EQ(largest, 6435u);
    EXPECT_LT(largestMove(*curve), 1e-5f);

    // The triangle itself, to the last row whose entries fit.
    EXPECT_EQ(kavel::binomialCoefficient(0, 0), 1u);
    EXPECT_EQ(kavel::binomialCoefficient(15, 7), 6435u);
    EXPECT_EQ(kavel::binomialCoefficient(67, 33), 14226520737620288370ull);
    EXPECT_EQ(kavel::binomialCoefficient(68, 34), 0u);
    EXPECT_EQ(kavel::binomialCoefficient(5, 6), 0u);
    EXPECT_EQ(kavel::binomialCoefficient(5, -1), 0u);
    EXPECT_EQ(kavel::binomialCoefficient(-1, 0), 0u);
}

TEST_F(BezierPlacements, RaisingThePrecisionSamplesTheWarpShown)
{
    auto* bezier = put<Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(bezier, nullptr);
    ASSERT_NE(transformOf(*bezier), nullptr);
    bezier->controlPoints.getElement(5)->setPoint({0.5f, 0.2f}, true);
    bezier->controlPoints.getElement(14)->setPoint({0.8f, 1.3f}, true);
    const qix::Ref<kavel::Transform2d> before = bezier->getTransform2d();
    ASSERT_NE(before.get(), nullptr);
    std::vector<glm::vec2> shown;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            shown.push_back(mapped(*before, {static_cast<float>(i) / 4.0f, static_cast<float>(j) / 4.0f}));
    EXPECT_GT(largestMove(*before), 0.1f);

    bezier->precision.x.setValue(4, true);
    EXPECT_EQ(bezier->precision.y.getValue(), 4);
    Bezier2dTransform* after = transformOf(*bezier);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(bezier->controlPoints.size(), 25);
    EXPECT_EQ(bezier->controlPoints.getGridWidth(), 5u);
    for (int k = 0; k < 25; ++k)
    {
        const glm::vec2 point = bezier->controlPoints.getElement(k)->getPoint();
        EXPECT_NEAR(point.x, shown[static_cast<size_t>(k)].x, 1e-6f) << k;
        EXPECT_NEAR(point.y, shown[static_cast<size_t>(k)].y, 1e-6f) << k;
    }
    EXPECT_EQ(after->numHorizontalControlPoints.getValue(), 5);
}

TEST_F(BezierPlacements, ThePatchEvaluationHoldsItselfToTheEdgePatches)
{
    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(patch, nullptr);
    patch->precision.setPrecision(3, 2, false);
    ASSERT_NE(transformOf(*patch), nullptr);
    ASSERT_EQ(patch->controlPoints.size(), 12);
    PointWithTangents2d* last = patch->controlPoints.getElement(11);
    last->setPoint({1.2f, 0.9f}, true);
    last->horizontal.positive.setPoint({0.05f, 0.1f}, true);
    patch->controlPoints.getElement(0)->vertical.positive.setPoint({0.2f, 0.1f}, true);
    BezierPatch2dTransform* patches = transformOf(*patch);
    ASSERT_NE(patches, nullptr);
    EXPECT_EQ(patches->controlPoints.getNumElements(), 6u * 32u);

    // (1, 1) is the end of the last patch, not the start of one beyond.
    EXPECT_EQ(mapped(*patches, {1.0f, 1.0f}), glm::vec2(1.2f, 0.9f));
    glm::vec2 end(NAN);
    ASSERT_TRUE(patches->evaluatePatch({2, 1}, {1.0f, 1.0f}, end));
    EXPECT_EQ(end, glm::vec2(1.2f, 0.9f));
    EXPECT_FALSE(patches->evaluatePatch({3, 1}, {0.0f, 0.0f}, end));

    struct Case
    {
        glm::vec2 outside;
        glm::vec2 onEdge;
    };
    const Case cases[] = {{{-0.5f, 0.25f}, {0.0f, 0.25f}},
                          {{1.5f, 0.75f}, {1.0f, 0.75f}},
                          {{0.4f, -2.0f}, {0.4f, 0.0f}},
                          {{3.0f, 3.0f}, {1.0f, 1.0f}},
                          {{-1.0f, 2.0f}, {0.0f, 1.0f}}};
    for (const Case& c : cases)
    {
        const glm::vec2 held = mapped(*patches, c.outside);
        const glm::vec2 edge = mapped(*patches, c.onEdge);
        EXPECT_NEAR(held.x, edge.x, 1e-6f) << c.outside.x << ", " << c.outside.y;
        EXPECT_NEAR(held.y, edge.y, 1e-6f) << c.outside.x << ", " << c.outside.y;
    }
    glm::vec2 q(NAN);
    EXPECT_TRUE(patches->transformPosition({NAN, 0.5f}, q));
}

TEST_F(BezierPlacements, ALoadedGridOfTheRightSizeIsKeptAndOneOfAnotherSizeRebuilt)
{
    auto* source = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(source, nullptr);
    source->precision.setPrecision(2, 2, true);
    ASSERT_NE(transformOf(*source), nullptr);
    source->controlPoints.getElement(4)->setPoint({0.6f, 0.3f}, true);
    source->controlPoints.getElement(4)->vertical.linked.setValue(false, true);
    source->controlPoints.getElement(4)->vertical.negative.setPoint({0.0f, -0.4f}, true);
    const qix::StatePtr kept = source->exportToState(false);
    ASSERT_NE(kept, nullptr);
    // The same grid stored under a precision that asks for more points.
    source->precision.setPrecision(3, 3, true);
    const qix::StatePtr stale = source->exportToState(false);
    ASSERT_NE(stale, nullptr);

    qix::ExecutionContext context;
    const auto loaded = layerplugintest::makeByName<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(loaded.get(), nullptr);
    ASSERT_TRUE(loaded->loadFromState(context, *kept));
    EXPECT_EQ(loaded->controlPoints.getGridWidth(), 3u);
    ASSERT_NE(transformOf(*loaded), nullptr);
    ASSERT_EQ(loaded->controlPoints.size(), 9);
    const PointWithTangents2d* point = loaded->controlPoints.getElement(4);
    EXPECT_EQ(point->getPoint(), glm::vec2(0.6f, 0.3f));
    EXPECT_FALSE(point->vertical.linked.getValue());
    EXPECT_EQ(point->vertical.negative.getPoint(), glm::vec2(0.0f, -0.4f));
    EXPECT_EQ(loaded->controlPoints.getElementLabel(4), "Point 2 - 2");

    auto* rebuilt = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_TRUE(rebuilt->loadFromState(context, *stale));
    EXPECT_EQ(rebuilt->controlPoints.size(), 9);
    ASSERT_NE(transformOf(*rebuilt), nullptr);
    EXPECT_EQ(rebuilt->controlPoints.size(), 16);
    EXPECT_EQ(rebuilt->controlPoints.getGridWidth(), 4u);
    EXPECT_EQ(rebuilt->controlPoints.getElement(5)->getPoint(), glm::vec2(1.0f / 3.0f, 1.0f / 3.0f));

    // A copy carries the grid's size with it: the next update keeps it.
    const auto copy = layerplugintest::makeByName<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(copy.get(), nullptr);
    loaded->copyTo(*copy);
    EXPECT_EQ(copy->controlPoints.getGridWidth(), 3u);
    EXPECT_EQ(copy->controlPoints.getGridHeight(), 3u);
}

TEST_F(BezierPlacements, AStoredPrecisionBeyondTheMaximumBuildsTheLargestGrid)
{
    struct Case
    {
        const char* className;
        const char* text;
        int width;
        int height;
    };
    const Case cases[] = {
        {"Bezier2dPlacement", "{precision = {x = 100000, y = 100000, uniform = True}}", 16, 16},
        {"BezierPatch2dPlacement", "{precision = {x = 100000, y = 100000, uniform = True}}", 16, 16},
        {"BezierPatch2dPlacement", "{precision = {x = 1, y = 2147483647, uniform = False}}", 2, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto* placement = put<kavel::Placement2d>(c.className);
        ASSERT_NE(placement, nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*placement, c.text));
        const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
        auto* grid = qix::Object::castTo<kavel::PatchGridBased2dTransform>(transform.get());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->numHorizontalControlPoints.getValue(), c.width);
        EXPECT_EQ(grid->numVerticalControlPoints.getValue(), c.height);
        const auto* points =
            qix::Object::castTo<kavel::ObjectGrid2dVector>(placement->getVariableByName("controlPoints"));
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(points->size(), c.width * c.height);
        EXPECT_EQ(points->getGridWidth(), static_cast<uint32_t>(c.width));
        EXPECT_LT(largestMove(*grid), 1e-5f);
    }
}

TEST_F(BezierPlacements, FromAMatrixEachPointSamplesTheHomography)
{
    const glm::mat3 h(glm::vec3(0.8f, 0.1f, 0.2f), glm::vec3(-0.2f, 0.6f, 0.1f), glm::vec3(0.1f, 0.2f, 1.0f));
    const glm::mat4 m = kavel::xyHomographyToMat4(h);
    auto* bezier = put<Bezier2dPlacement>("Bezier2dPlacement");
    bezier->precision.setPrecision(2, 3, false);
    bezier->setFromMatrix(m);
    ASSERT_EQ(bezier->controlPoints.size(), 12);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i)
        {
            const glm::vec2 expected = kavel::applyHomography(h, {i / 2.0f, j / 3.0f});
            const glm::vec2 point = bezier->controlPoints.getElement(j * 3 + i)->getPoint();
            EXPECT_NEAR(point.x, expected.x, 1e-6f);
            EXPECT_NEAR(point.y, expected.y, 1e-6f);
        }
    // The grid is kept by the next update.
    ASSERT_NE(transformOf(*bezier), nullptr);
    EXPECT_EQ(bezier->controlPoints.getElement(11)->getPoint(), kavel::applyHomography(h, {1.0f, 1.0f}));

    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    patch->precision.setPrecision(2, 2, true);
    ASSERT_NE(transformOf(*patch), nullptr);
    patch->controlPoints.getElement(1)->horizontal.linked.setValue(false, true);
    patch->setFromMatrix(m);
    const glm::mat2 linear{glm::vec2(h[0]), glm::vec2(h[1])};
    for (int k = 0; k < 9; ++k)
    {
        const PointWithTangents2d* point = patch->controlPoints.getElement(k);
        const glm::vec2 hp = linear * glm::vec2(1.0f / 6.0f, 0.0f);
        const glm::vec2 vp = linear * glm::vec2(0.0f, 1.0f / 6.0f);
        EXPECT_NEAR(glm::distance(point->horizontal.positive.getPoint(), hp), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(glm::distance(point->horizontal.negative.getPoint(), -hp), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(glm::distance(point->vertical.positive.getPoint(), vp), 0.0f, 1e-6f) << k;
        EXPECT_NEAR(glm::distance(point->vertical.negative.getPoint(), -vp), 0.0f, 1e-6f) << k;
    }
}

TEST_F(BezierPlacements, FromAnotherPlacementThePointsAreMappedAndWithSnapOnWholePixels)
{
    setCanvases({200.0f, 100.0f}, {200.0f, 100.0f});
    const glm::mat3 k(glm::vec3(0.5f, 0.0f, 0.0f), glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.25f, -0.1f, 1.0f));
    const auto made = layerplugintest::makeByName<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(made.get(), nullptr);
    BezierPatch2dPlacement* other = made.get();
    holder->extractor.set(other, true);
    other->precision.setPrecision(2, 1, false);
    ASSERT_NE(transformOf(*other), nullptr);
    other->controlPoints.getElement(3)->setPoint({0.123f, 0.456f}, true);
    other->controlPoints.getElement(3)->horizontal.positive.setPoint({0.0113f, 0.0217f}, true);

    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    for (const bool snap : {false, true})
    {
        SCOPED_TRACE(snap);
        patch->assignFromPlacement(*other, k, snap);
        EXPECT_EQ(patch->precision.x.getValue(), 2);
        EXPECT_EQ(patch->precision.y.getValue(), 1);
        ASSERT_EQ(patch->controlPoints.size(), 6);
        EXPECT_EQ(patch->controlPoints.getGridWidth(), 3u);
        EXPECT_EQ(patch->controlPoints.getGridHeight(), 2u);
        const PointWithTangents2d* point = patch->controlPoints.getElement(3);
        glm::vec2 expected = kavel::applyHomography(k, {0.123f, 0.456f});
        glm::vec2 tangent = glm::vec2(0.5f * 0.0113f, 2.0f * 0.0217f);
        if (snap)
        {
            expected = glm::round(expected * glm::vec2(200.0f, 100.0f)) / glm::vec2(200.0f, 100.0f);
            tangent = glm::round(tangent * glm::vec2(200.0f, 100.0f)) / glm::vec2(200.0f, 100.0f);
        }
        EXPECT_NEAR(point->getPoint().x, expected.x, 1e-6f);
        EXPECT_NEAR(point->getPoint().y, expected.y, 1e-6f);
        EXPECT_NEAR(point->horizontal.positive.getPoint().x, tangent.x, 1e-6f);
        EXPECT_NEAR(point->horizontal.positive.getPoint().y, tangent.y, 1e-6f);
        EXPECT_NEAR(point->horizontal.negative.getPoint().x, -tangent.x, 1e-6f) << "linked";
    }
    // The new grid is kept by the next update.
    ASSERT_NE(transformOf(*patch), nullptr);
    EXPECT_EQ(patch->controlPoints.size(), 6);

    // Another kind of placement: the grid samples its matrix, then the canvas
    // matrix.
    auto* bezier = put<Bezier2dPlacement>("Bezier2dPlacement");
    placement->position.setPoint({0.3f, 0.6f}, true);
    placement->rotation.setValue(0.4, true);
    bezier->assignFromPlacement(*placement, k, false);
    const glm::mat3 whole = k * kavel::mat4ToXYHomography(placement->getMatrix());
    ASSERT_EQ(bezier->controlPoints.size(), 16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            const glm::vec2 expected = kavel::applyHomography(whole, {i / 3.0f, j / 3.0f});
            const glm::vec2 point = bezier->controlPoints.getElement(j * 4 + i)->getPoint();
            EXPECT_NEAR(point.x, expected.x, 1e-5f);
            EXPECT_NEAR(point.y, expected.y, 1e-5f);
        }
    bezier->assignFromPlacement(*placement, k, true);
    for (const qix::Object* element : bezier->controlPoints.getElements())
    {
        const glm::vec2 point = qix::Object::castTo<kavel::Canvas2dPosition>(element)->getPoint();
        EXPECT_NEAR(point.x * 200.0f, std::round(point.x * 200.0f), 1e-3f);
        EXPECT_NEAR(point.y * 100.0f, std::round(point.y * 100.0f), 1e-3f);
    }
}

TEST_F(BezierPlacements, EveryControlPointCountsAsAChangeAndMarksThePlacementOutOfDate)
{
    auto* patch = put<BezierPatch2dPlacement>("BezierPatch2dPlacement");
    // The first update builds the grid, which asks for one more.
    ASSERT_NE(transformOf(*patch), nullptr);
    ASSERT_NE(transformOf(*patch), nullptr);
    for (const int index : {0, 7, 15})
    {
        SCOPED_TRACE(index);
        const uint64_t before = patch->getChangeCount();
        EXPECT_FALSE(patch->isDirty());
        patch->controlPoints.getElement(index)->vertical.positive.setPoint({0.01f, 0.2f}, true);
        EXPECT_GT(patch->getChangeCount(), before);
        EXPECT_TRUE(patch->isDirty());
        BezierPatch2dTransform* patches = transformOf(*patch);
        ASSERT_NE(patches, nullptr);
        const glm::vec2 uv(static_cast<float>(index % 4) / 3.0f, static_cast<float>(index / 4) / 3.0f);
        EXPECT_NEAR(glm::distance(mapped(*patches, uv), patch->controlPoints.getElement(index)->getPoint()), 0.0f,
                    1e-6f)
            << "the corners stay";
    }
}

TEST_F(BezierPlacements, TheInverseIsExactForAProjectiveWarp)
{
    // An affine grid makes an affine surface of either kind: the matrix
    // fitted through its corners is the warp itself.
    const glm::mat3 affine(glm::vec3(0.7f, 0.05f, 0.0f), glm::vec3(-0.1f, 0.8f, 0.0f), glm::vec3(0.15f, 0.1f, 1.0f));
    for (const char* className : {"Bezier2dPlacement", "BezierPatch2dPlacement"})
    {
        SCOPED_TRACE(className);
        auto* placement = put<kavel::Placement2d>(className);
        // The single surface carries the map on beyond the unit square; the
        // patches hold there to their edges.
        const bool beyondTheSquare = juce::String(className) == "Bezier2dPlacement";
        placement->setFromMatrix(kavel::xyHomographyToMat4(affine));
        const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
        ASSERT_NE(transform.get(), nullptr);
        EXPECT_TRUE(placementtest::matricesNear(placement->getMatrix(), kavel::xyHomographyToMat4(affine), 1e-5f));
        for (int j = -2; j <= 6; ++j)
            for (int i = -2; i <= 6; ++i)
            {
                const glm::vec2 u(static_cast<float>(i) / 4.0f, static_cast<float>(j) / 4.0f);
                glm::vec2 back(NAN);
                ASSERT_TRUE(transform->inverseTransformPosition(mapped(*transform, u), back));
                if (beyondTheSquare || (u.x >= 0.0f && u.x <= 1.0f && u.y >= 0.0f && u.y <= 1.0f))
                {
                    EXPECT_NEAR(back.x, u.x, 1e-5f) << i << ", " << j;
                    EXPECT_NEAR(back.y, u.y, 1e-5f) << i << ", " << j;
                }
            }
    }
}

// Two placements refilled on two threads at once, as a user interface reading
// a matrix and the rendering thread do, while the shared binomial triangle
// grows under them.
TEST_F(BezierPlacements, TwoThreadsRefillingTwoPlacementsShareTheTriangleSafely)
{
    auto* first = put<Bezier2dPlacement>("Bezier2dPlacement");
    const auto second = layerplugintest::makeByName<Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second.get(), nullptr);
    std::atomic<int> go{0};
    std::vector<uint64_t> rows[2];
    const auto refill = [&go](Bezier2dPlacement& placement, std::vector<uint64_t>& seen, int offset) {
        ++go;
        while (go.load() < 2)
            std::this_thread::yield();
        for (int round = 0; round < 6; ++round)
        {
            const int precision = 1 + (round * 5 + offset) % kavel::maxPatchGridCells;
            placement.precision.setPrecision(precision, kavel::maxPatchGridCells - precision + 1, false);
            juce::ignoreUnused(placement.getMatrix());
            for (int n = 16 + round * 8 + offset; n < 16 + (round + 1) * 8 + offset; ++n)
                seen.push_back(kavel::binomialCoefficient(n, n / 2));
        }
    };
    std::thread other([&] { refill(*second, rows[1], 3); });
    refill(*first, rows[0], 0);
    other.join();
    for (int side = 0; side < 2; ++side)
        for (size_t k = 0; k < rows[side].size(); ++k)
        {
            const int n = 16 + static_cast<int>(k) + (side == 0 ? 0 : 3);
            // C(n, n/2) from the ratio of consecutive entries, in long double.
            long double expected = 1.0L;
            for (int i = 1; i <= n / 2; ++i)
                expected = expected * static_cast<long double>(n - n / 2 + i) / static_cast<long double>(i);
            EXPECT_NEAR(static_cast<long double>(rows[side][k]) / expected, 1.0L, 1e-12L) << n;
        }
    for (Bezier2dPlacement* placement : {first, second.get()})
    {
        const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
        ASSERT_NE(transform.get(), nullptr);
        EXPECT_LT(largestMove(*transform), 1e-5f);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
