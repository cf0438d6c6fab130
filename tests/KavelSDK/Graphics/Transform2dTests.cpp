// 2D transforms on the CPU: forward and inverse mapping, the cached inverse
// and when it is brought up to date, the homography approximation of
// transforms without an exact inverse, the shader transform kept apart from
// the inverse, and the least-squares homography fit.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::Bilerp2dTransform;
using kavel::Homogeneous2dTransform;
using kavel::Transform2d;

// A transform that maps nothing: every base default at work.
class MappingNothingTransform : public Transform2d
{
};

glm::vec2 mappedBy(const Transform2d& t, const glm::vec2& p)
{
    glm::vec2 q(-7.0f);
    EXPECT_TRUE(t.transformPosition(p, q));
    return q;
}

void expectNearVec2(const glm::vec2& actual, const glm::vec2& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// A projective matrix with real perspective, column-major.
glm::mat3 projectiveTestMatrix()
{
    return glm::mat3(glm::vec3(1.2f, 0.1f, 0.05f), glm::vec3(-0.2f, 0.9f, 0.1f), glm::vec3(0.3f, -0.4f, 1.0f));
}

glm::vec2 applyHomographyForTest(const glm::mat3& h, const glm::vec2& p)
{
    const glm::vec3 v = h * glm::vec3(p, 1.0f);
    return glm::vec2(v.x / v.z, v.y / v.z);
}

using Transform2dTest = sdktest::SdkRootTest;

TEST_F(Transform2dTest, IdentityHomographyAndItsSingleInverse)
{
    qix::Ref<Homogeneous2dTransform> t(new Homogeneous2dTransform(glm::mat3(1.0f)));
    EXPECT_EQ(t->getClass(), Homogeneous2dTransform::getStaticClass());
    for (const glm::vec2 p : {glm::vec2(0.0f), glm::vec2(0.25f, 0.75f), glm::vec2(-3.0f, 12.5f)})
    {
        EXPECT_EQ(mappedBy(*t, p), p);
        glm::vec2 back(-7.0f);
        ASSERT_TRUE(t->inverseTransformPosition(p, back));
        EXPECT_EQ(back, p);
    }
    const qix::Ref<Transform2d> first = t->getInverse();
    const qix::Ref<Transform2d> second = t->getInverse();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(dynamic_cast<Homogeneous2dTransform*>(first.get()), nullptr);
    EXPECT_EQ(first->getOwner(), nullptr);
}

TEST_F(Transform2dTest, ChangedMatrixIsUndoneByTheNewInverse)
{
    qix::Ref<Homogeneous2dTransform> t(new Homogeneous2dTransform(glm::mat3(1.0f)));
    const qix::Ref<Transform2d> inverse = t->getInverse();
    EXPECT_FALSE(t->isInverseOutdated());

    const glm::mat3 h = projectiveTestMatrix();
    t->matrix.setMatrix(h);
    EXPECT_TRUE(t->isInverseOutdated());
    const glm::vec2 p(0.3f, 0.6f);
    const glm::vec2 image = applyHomographyForTest(h, p);
    expectNearVec2(mappedBy(*t, p), image, 1e-6f, "forward");
    glm::vec2 back(-7.0f);
    ASSERT_TRUE(t->inverseTransformPosition(image, back));
    expectNearVec2(back, p, 1e-5f, "inverse after the change");
    EXPECT_EQ(t->getInverse().get(), inverse.get()) << "updated in place";
    EXPECT_FALSE(t->isInverseOutdated());
}

TEST_F(Transform2dTest, HomogeneousTextNamesItsMatrix)
{
    qix::Ref<Homogeneous2dTransform> t(new Homogeneous2dTransform(projectiveTestMatrix()));
    EXPECT_EQ(t->toString(), "Homogeneous2dTransform(" + t->matrix.toString() + ")");
    EXPECT_TRUE(t->toString().contains("1.2"));
}

TEST_F(Transform2dTest, BilinearMapsBothWays)
{
    struct Case
    {
        const char* name;
        glm::vec2 a, b, c, d;
        glm::vec2 unit;  // in the unit square
        glm::vec2 image; // its image
    };
    const Case cases[] = {
        {"unit square", {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.3f, 0.8f}, {0.3f, 0.8f}},
        {"scaled square", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0.5f, 0.5f}, {1.0f, 1.0f}},
        {"corner b", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1.0f, 0.0f}, {2.0f, 0.0f}},
        {"trapezoid", {0, 0}, {4, 0}, {3, 2}, {1, 2}, {0.5f, 0.5f}, {2.0f, 1.0f}},
        {"general quadrilateral", {0, 0}, {3, 0.5f}, {4, 3}, {-0.5f, 2}, {0.25f, 0.5f}, {0.6875f, 1.1875f}},
        {"mirrored square", {1, 0}, {0, 0}, {0, 1}, {1, 1}, {0.25f, 0.5f}, {0.75f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<Bilerp2dTransform> t(new Bilerp2dTransform(c.a, c.b, c.c, c.d));
        expectNearVec2(mappedBy(*t, c.unit), c.image, 1e-6f, "forward");
        glm::vec2 back(-7.0f);
        ASSERT_TRUE(t->inverseTransformPosition(c.image, back));
        expectNearVec2(back, c.unit, 1e-6f, "inverse");
    }
    qix::Ref<Bilerp2dTransform> square(new Bilerp2dTransform({0, 0}, {2, 0}, {2, 2}, {0, 2}));
    glm::vec2 exact(-7.0f);
    ASSERT_TRUE(square->inverseTransformPosition({1.0f, 1.0f}, exact));
    EXPECT_EQ(exact, glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(mappedBy(*square, {0.5f, 0.5f}), glm::vec2(1.0f, 1.0f));
}

TEST_F(Transform2dTest, BilinearInverseRefusesPointsOutsideAndDegenerateCorners)
{
    struct Case
    {
        const char* name;
        glm::vec2 a, b, c, d;
        glm::vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {"far outside", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {3.0f, 1.0f}, false},
        {"just outside the bottom edge", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1.0f, -1e-6f}, false},
        {"within 1e-8 below the bottom edge", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {1.0f, -5e-9f}, true},
        {"within 1e-8 left of the left edge", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {-5e-9f, 1.0f}, true},
        {"on a corner", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {2.0f, 2.0f}, true},
        {"outside a trapezoid's slanted side", {0, 0}, {4, 0}, {3, 2}, {1, 2}, {0.2f, 1.5f}, false},
        {"all corners on one point", {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1.0f, 1.0f}, false},
        {"corners on one line", {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0.5f, 0.0f}, false},
        {"NaN point", {0, 0}, {2, 0}, {2, 2}, {0, 2}, {NAN, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<Bilerp2dTransform> t(new Bilerp2dTransform(c.a, c.b, c.c, c.d));
        glm::vec2 q(-7.0f);
        EXPECT_EQ(t->inverseTransformPosition(c.p, q), c.inside);
        if (!c.inside)
        {
            EXPECT_EQ(q, glm::vec2(-7.0f)) << "untouched when refused";
        }
    }
}

TEST_F(Transform2dTest, UnitSquareExtent)
{
    qix::Ref<Bilerp2dTransform> wide(new Bilerp2dTransform({0, 0}, {4, 0}, {4, 1}, {0, 1}));
    EXPECT_EQ(wide->getUnitSquareExtent(), glm::vec2(4.0f, 1.0f));
    qix::Ref<Bilerp2dTransform> skewed(new Bilerp2dTransform({1, 1}, {3, 0}, {4, 2}, {0, 3}));
    EXPECT_EQ(skewed->getUnitSquareExtent(), glm::vec2(4.0f, 3.0f));
    MappingNothingTransform nothing;
    EXPECT_EQ(nothing.getUnitSquareExtent(), glm::vec2(0.0f));
    EXPECT_EQ(nothing.getTransformedPosition({0.5f, 0.5f}), glm::vec2(0.0f));
    glm::vec2 q(-7.0f);
    EXPECT_FALSE(nothing.transformPosition({0.5f, 0.5f}, q));
    EXPECT_EQ(q, glm::vec2(-7.0f));
}

TEST_F(Transform2dTest, ParallelogramApproximationIsTheAffineMapThroughABD)
{
    const glm::vec2 a(1, 2), b(4, 3), d(2, 5);
    const glm::vec2 c = b + d - a;
    qix::Ref<Bilerp2dTransform> t(new Bilerp2dTransform(a, b, c, d));
    const glm::mat3 h = kavel::mat4ToXYHomography(t->getHomogeneousMatrix());
    const glm::mat3 affine(glm::vec3(b - a, 0.0f), glm::vec3(d - a, 0.0f), glm::vec3(a, 1.0f));
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(h[column][row], affine[column][row], 1e-5f) << column << "," << row;

    // Its inverse, the approximation, undoes it.
    glm::vec2 back(-7.0f);
    ASSERT_TRUE(static_cast<Transform2d&>(*t).Transform2d::inverseTransformPosition(mappedBy(*t, {0.2f, 0.7f}), back));
    expectNearVec2(back, {0.2f, 0.7f}, 1e-5f, "through the approximation");
}

TEST_F(Transform2dTest, OnlyWritableMembersMarkTheInverse)
{
    qix::Ref<Bilerp2dTransform> t(new Bilerp2dTransform({0, 0}, {1, 0}, {1, 1}, {0, 1}));
    t->getInverse();
    EXPECT_FALSE(t->isInverseOutdated());
    t->parameters.setMatrix(glm::mat4(2.0f));
    EXPECT_FALSE(t->isInverseOutdated()) << "parameters are read-only";
    t->c.x.setValue(3.0);
    EXPECT_TRUE(t->isInverseOutdated());
    EXPECT_EQ(mappedBy(*t, {1.0f, 1.0f}), glm::vec2(3.0f, 1.0f)) << "a corner edited alone carries the parameters";
}

TEST_F(Transform2dTest, ChangedCornersRebuildTheSameApproximatingInverse)
{
    qix::Ref<Bilerp2dTransform> t(new Bilerp2dTransform({0, 0}, {1, 0}, {1, 1}, {0, 1}));
    const qix::Ref<Transform2d> inverse = t->getInverse();
    ASSERT_TRUE(inverse);

    const glm::vec2 corners[] = {{1, 1}, {5, 2}, {6, 6}, {0, 4}};
    t->setCorners(corners[0], corners[1], corners[2], corners[3]);
    const qix::Ref<Transform2d> again = t->getInverse();
    EXPECT_EQ(again.get(), inverse.get()) << "callers' references stay valid";
    const glm::vec2 unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        expectNearVec2(mappedBy(*inverse, corners[i]), unit[i], 1e-4f, "corner back to the unit square");
}

TEST_F(Transform2dTest, TheShaderTransformUndoesTheTransformApartFromTheInverseAndFollowsItsChanges)
{
    const glm::vec2 corners[] = {{1, 1}, {5, 2}, {6, 6}, {0, 4}};
    const glm::vec2 unit[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec2 moved[] = {{0.5f, 0.25f}, {2, 0}, {2.5f, 2}, {0, 1.5f}};
    qix::Ref<Homogeneous2dTransform> homogeneous(new Homogeneous2dTransform(projectiveTestMatrix()));
    qix::Ref<Bilerp2dTransform> bilerp(new Bilerp2dTransform(corners[0], corners[1], corners[2], corners[3]));
    const struct
    {
        const char* what;
        Transform2d* transform;
        // Rewrites the transform so that it maps the unit square's corners onto `moved`.
        std::function<void()> change;
    } cases[] = {
        {"an exact inverse class", homogeneous.get(),
         [&] {
             glm::mat3 h(1.0f);
             float residual = 0.0f;
             std::vector<kavel::HomographyCorrespondence> pairs;
             for (int i = 0; i < 4; ++i)
                 pairs.push_back({unit[i], moved[i]});
             kavel::fitHomography(pairs, h, residual);
             homogeneous->matrix.setMatrix(h);
         }},
        {"the approximating homography", bilerp.get(),
         [&] { bilerp->setCorners(moved[0], moved[1], moved[2], moved[3]); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<Transform2d> shading = c.transform->getShaderTransform();
        ASSERT_TRUE(shading);
        EXPECT_NE(dynamic_cast<Homogeneous2dTransform*>(shading.get()), nullptr);
        EXPECT_NE(shading.get(), c.transform->getInverse().get()) << "kept apart from the inverse";
        EXPECT_EQ(c.transform->getShaderTransform().get(), shading.get()) << "cached";
        for (const glm::vec2& p : unit)
            expectNearVec2(mappedBy(*shading, c.transform->getTransformedPosition(p)), p, 1e-4f,
                           "back onto the square");

        c.change();
        EXPECT_EQ(c.transform->getShaderTransform().get(), shading.get()) << "refreshed in place";
        for (int i = 0; i < 4; ++i)
            expectNearVec2(mappedBy(*shading, c.transform->getTransformedPosition(unit[i])), unit[i], 1e-4f,
                           "back onto the square after the change");
        expectNearVec2(mappedBy(*shading, moved[2]), unit[2], 1e-4f, "the moved corner");
    }
    // A transform that maps nothing has no homography to undo: its shader
    // transform maps no point anywhere useful but is still one object.
    qix::Ref<MappingNothingTransform> nothing(new MappingNothingTransform());
    EXPECT_EQ(nothing->getShaderTransform().get(), nothing->getShaderTransform().get());
}

TEST_F(Transform2dTest, FittedHomographyRecoversAKnownMatrix)
{
    const glm::mat3 known = projectiveTestMatrix() / projectiveTestMatrix()[2][2];
    for (const int numPairs : {4, 8})
    {
        SCOPED_TRACE(numPairs);
        const glm::vec2 sources[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.2f}, {0.1f, 0.9f}, {0.7f, 0.6f}, {2, -1}};
        std::vector<kavel::HomographyCorrespondence> pairs;
        for (int i = 0; i < numPairs; ++i)
            pairs.push_back({sources[i], applyHomographyForTest(known, sources[i])});
        glm::mat3 h(0.0f);
        float residual = -1.0f;
        kavel::fitHomography(pairs, h, residual);
        EXPECT_NEAR(residual, 0.0f, 1e-5f);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(h[column][row], known[column][row], 1e-4f) << column << "," << row;
    }

    // Points that no homography fits leave a residual.
    std::vector<kavel::HomographyCorrespondence> noisy = {
        {{0, 0}, {0, 0}}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}}, {{0, 1}, {0, 1}}, {{0.5f, 0.5f}, {0.9f, 0.1f}}};
    glm::mat3 h(0.0f);
    float residual = 0.0f;
    kavel::fitHomography(noisy, h, residual);
    EXPECT_GT(residual, 0.01f);

    // Nothing to fit NaN points to.
    std::vector<kavel::HomographyCorrespondence> broken = {
        {{0, 0}, {NAN, 0}}, {{1, 0}, {1, 0}}, {{1, 1}, {1, 1}}, {{0, 1}, {0, 1}}};
    kavel::fitHomography(broken, h, residual);
    EXPECT_TRUE(std::isinf(residual));
    EXPECT_TRUE(std::isnan(h[0][0]));
}

TEST_F(Transform2dTest, LoadedCornersDecideTheParameters)
{
    // The parameters are not saved; a text that carries some anyway, at odds
    // with its corners, loads as the corners say.
    qix::Ref<Bilerp2dTransform> saved(new Bilerp2dTransform({0, 0}, {2, 0}, {2, 2}, {0, 2}));
    qix::StateObjectExporter exporter(0);
    exporter.exportObject(*saved, false);
    const juce::String text = exporter.getRootState()->toString();
    EXPECT_FALSE(text.contains("parameters")) << text;
    const juce::String withParameters =
        text.upToLastOccurrenceOf("}", false, false)
        + ", parameters = {x = {x = 9., y = 9., z = 0., w = 0.}, y = {x = 5., y = 0., z = 0., w = 0.}, "
          "z = {x = 0., y = 5., z = 1., w = 0.}, w = {x = 0., y = 0., z = 0., w = 1.}}}";

    for (const juce::String& stored : {text, withParameters})
    {
        SCOPED_TRACE(stored);
        qix::Ref<Bilerp2dTransform> loaded(new Bilerp2dTransform());
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, stored, "test");
        ASSERT_NE(state, nullptr);
        loaded->loadFromState(context, *state);
        EXPECT_EQ(mappedBy(*loaded, {0.5f, 0.5f}), glm::vec2(1.0f, 1.0f));
        EXPECT_EQ(mappedBy(*loaded, {1.0f, 0.0f}), glm::vec2(2.0f, 0.0f));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
