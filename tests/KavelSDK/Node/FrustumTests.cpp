// Frustums on the CPU: their projections in image space, the guards against
// degenerate inputs, the linked angles of the field-of-view frustum, their
// validation, older documents' clipping distances and the wireframe helper.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::FieldOfViewPerspectiveFrustum;
using kavel::Frustum;
using kavel::OrthographicFrustum;

constexpr double degree = std::numbers::pi / 180.0;
const glm::mat4 identity(1.0f);

template <class T>
qix::Ref<T> makeFrustum(const char* className)
{
    qix::Class* c = qix::findClass(className);
    EXPECT_NE(c, nullptr) << className;
    return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
}

// Where a local point lands in image space (x right, y down, 0 to 1).
glm::vec3 toImage(const glm::mat4& projection, const glm::vec3& local)
{
    const glm::vec4 p = projection * glm::vec4(local, 1.0f);
    return glm::vec3(p) / p.w;
}

// The projection without the step into image space: the OpenGL matrix.
glm::mat4 unbiased(const glm::mat4& projection)
{
    return glm::inverse(Frustum::getImageBiasMatrix()) * projection;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

bool loadState(qix::Object& object, const juce::String& text)
{
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    return state != nullptr && object.loadFromState(context, *state);
}

// Frustums made by their classes, on the element tests' whole start.
class Frustums : public elementtest::ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        perspective = makeFrustum<FieldOfViewPerspectiveFrustum>("FieldOfViewPerspectiveFrustum");
        orthographic = makeFrustum<OrthographicFrustum>("OrthographicFrustum");
        ASSERT_NE(perspective.get(), nullptr);
        ASSERT_NE(orthographic.get(), nullptr);
    }

    // While their classes are there.
    void TearDown() override
    {
        perspective = {};
        orthographic = {};
        ElementTest::TearDown();
    }

    qix::Ref<FieldOfViewPerspectiveFrustum> perspective;
    qix::Ref<OrthographicFrustum> orthographic;
};

TEST_F(Frustums, TheDefaultPerspectiveSeesSixtyDegreesAndPutsWhatIsAheadInTheMiddle)
{
    EXPECT_FLOAT_EQ(perspective->getAspectRatio(), 1.0f);
    const glm::mat4 p = perspective->getProjectionMatrix(1.0f);
    EXPECT_NEAR(unbiased(p)[0][0], 1.7320508f, 1e-6f);
    EXPECT_NEAR(unbiased(p)[1][1], 1.7320508f, 1e-6f);
    const glm::vec3 ahead = toImage(p, {0.0f, 0.0f, -5.0f});
    EXPECT_NEAR(ahead.x, 0.5f, 1e-6f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-6f);
    // The near plane at depth -1, the far one at 1; up is towards y 0.
    EXPECT_NEAR(toImage(p, {0.0f, 0.0f, -0.1f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(toImage(p, {0.0f, 0.0f, -100.0f}).z, 1.0f, 1e-4f);
    const float halfHeight = 5.0f * std::tan(static_cast<float>(30.0 * degree));
    expectNear(toImage(p, {halfHeight, halfHeight, -5.0f}), {1.0f, 0.0f, toImage(p, {0, 0, -5.0f}).z});
    EXPECT_TRUE(perspective->isPerspective());
    EXPECT_FALSE(orthographic->isPerspective());
    EXPECT_NEAR(perspective->getNearPlaneHeight(), 2.0 * 0.1 * std::tan(30.0 * degree), 1e-12);
    EXPECT_NEAR(perspective->getNearPlaneWidth(), perspective->getNearPlaneHeight(), 1e-12);
}

TEST_F(Frustums, AnotherAspectRatioGetsAFreshMatrixAndLeavesTheCachedOneAlone)
{
    perspective->updateProjectionMatrix();
    const glm::mat4 cached = perspective->projectionMatrix.getMatrix();
    EXPECT_EQ(cached, perspective->getProjectionMatrix(1.0f));

    const glm::mat4 wide = perspective->getProjectionMatrix(2.0f);
    EXPECT_NEAR(unbiased(wide)[1][1], 1.7320508f, 1e-6f) << "the vertical angle holds";
    EXPECT_NEAR(unbiased(wide)[0][0], 1.7320508f / 2.0f, 1e-6f);
    EXPECT_EQ(perspective->projectionMatrix.getMatrix(), cached);
    EXPECT_FALSE(perspective->isProjectionOutOfDate());

    // An orthographic box of 10 x 10 m seen at 2:1 widens to 20 x 10.
    const glm::mat4 box = orthographic->getProjectionMatrix(2.0f);
    EXPECT_NEAR(unbiased(box)[0][0], 2.0f / 20.0f, 1e-7f);
    EXPECT_NEAR(unbiased(box)[1][1], 2.0f / 10.0f, 1e-7f);
    expectNear(toImage(box, {10.0f, 5.0f, 0.0f}), {1.0f, 0.0f, 0.0f});
    expectNear(toImage(box, {-10.0f, -5.0f, 0.0f}), {0.0f, 1.0f, 0.0f});
    // And at 1:2 it grows in height instead.
    const glm::mat4 tall = orthographic->getProjectionMatrix(0.5f);
    EXPECT_NEAR(unbiased(tall)[0][0], 2.0f / 10.0f, 1e-7f);
    EXPECT_NEAR(unbiased(tall)[1][1], 2.0f / 20.0f, 1e-7f);
    EXPECT_EQ(orthographic->getSize(), glm::vec2(10.0f, 10.0f));
    EXPECT_EQ(perspective->getSize(), glm::vec2(0.0f, 0.0f));
}

// Clipping distances that enclose nothing, and the inputs that would fill
// the matrix with infinities and NaN, give the identity.
TEST_F(Frustums, DegenerateInputsGiveTheIdentityAndNeverANonFiniteElement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Frustum* frustum;
        std::function<void()> set;
        float aspect;
    };
    FieldOfViewPerspectiveFrustum& fov = *perspective;
    OrthographicFrustum& box = *orthographic;
    const Case cases[] = {
        {"orthographic near = far", &box, [&] { box.clippingDistances.setBounds(5.0, 5.0); }, 1.0f},
        {"perspective near = far", &fov, [&] { fov.clippingDistances.setBounds(5.0, 5.0); }, 1.0f},
        {"perspective near beyond far", &fov, [&] { fov.clippingDistances.setBounds(10.0, 1.0); }, 1.0f},
        {"perspective near = far, shifted and turned", &fov,
         [&] {
             fov.clippingDistances.setBounds(5.0, 5.0);
             fov.shift.setPoint({0.1f, 0.2f}, true);
             fov.rotation.setValue(0.5);
         },
         1.0f},
        {"perspective aspect 0", &fov, [] {}, 0.0f},
        {"perspective aspect NaN", &fov, [] {}, nan},
        {"perspective aspect infinite", &fov, [] {}, infinity},
        {"orthographic aspect 0", &box, [] {}, 0.0f},
        {"orthographic aspect NaN", &box, [] {}, nan},
        {"orthographic size 0 x 0", &box, [&] { box.size.setSize(0.0, 0.0, true); }, 1.0f},
        {"vertical angle 0", &fov, [&] { loadState(fov, "{vertical = 0.0}"); }, 1.0f},
        // Its own ratio is then 0 too.
        {"horizontal angle 0", &fov, [&] { loadState(fov, "{horizontal = 0.0}"); }, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set();
        const glm::mat4 m = c.frustum->getProjectionMatrix(c.aspect);
        EXPECT_EQ(m, identity);
        c.frustum->updateProjectionMatrix();
        EXPECT_TRUE(kavel::isFiniteMatrix(c.frustum->projectionMatrix.getMatrix()));
        // Back to the defaults for the next row.
        loadState(fov, "{horizontal = 1.0471975511965976, vertical = 1.0471975511965976}");
        fov.clippingDistances.setBounds(0.1, 100.0);
        fov.shift.setPoint({0.0f, 0.0f}, true);
        fov.rotation.setValue(0.0);
        box.clippingDistances.setBounds(-100.0, 100.0);
        box.size.setSize(10.0, 10.0, true);
    }
}

TEST_F(Frustums, ASingleZeroSideIsWidenedAndANegativeRatioMirrorsFinitely)
{
    orthographic->size.setSize(0.0, 10.0, true);
    const glm::mat4 box = orthographic->getProjectionMatrix(2.0f);
    EXPECT_NEAR(unbiased(box)[0][0], 2.0f / 20.0f, 1e-7f);
    EXPECT_NEAR(unbiased(box)[1][1], 2.0f / 10.0f, 1e-7f);

    // An angle above pi, as a document may hold it: its tangent is negative.
    ASSERT_TRUE(loadState(*perspective, "{horizontal = 4.0}"));
    EXPECT_LT(perspective->getAspectRatio(), 0.0f);
    const glm::mat4 mirrored = perspective->getProjectionMatrix(perspective->getAspectRatio());
    EXPECT_TRUE(kavel::isFiniteMatrix(mirrored));
    EXPECT_NE(mirrored, identity);
    EXPECT_TRUE(kavel::isFiniteMatrix(perspective->getProjectionMatrix(-1.5f)));
}

TEST_F(Frustums, ShiftMovesTheImageAndRotationTurnsItAboutItsCentreKeepingRightAngles)
{
    ASSERT_TRUE(loadState(*perspective, "{horizontal = 1.7, vertical = 1.0}"));
    const float r = perspective->getAspectRatio();
    EXPECT_NEAR(r, std::tan(0.85) / std::tan(0.5), 1e-5);

    perspective->shift.setPoint({0.1f, -0.2f}, true);
    expectNear(toImage(perspective->getProjectionMatrix(r), {0.0f, 0.0f, -5.0f}) * glm::vec3(1, 1, 0),
               {0.4f, 0.7f, 0.0f});
    perspective->shift.setPoint({0.0f, 0.0f}, true);

    const glm::mat4 straight = perspective->getProjectionMatrix(r);
    perspective->rotation.setValue(90.0 * degree);
    const glm::mat4 turned = perspective->getProjectionMatrix(r);
    const glm::vec3 centre = toImage(turned, {0.0f, 0.0f, -5.0f});
    expectNear(centre * glm::vec3(1, 1, 0), {0.5f, 0.5f, 0.0f});
    // Two perpendicular directions of the unturned image stay perpendicular
    // once turned, measured in the image as it is shown (x stretched by r).
    const glm::vec3 right = toImage(turned, {1.0f, 0.0f, -5.0f}) - centre;
    const glm::vec3 up = toImage(turned, {0.0f, 1.0f, -5.0f}) - centre;
    EXPECT_NEAR(right.x * r * up.x * r + right.y * up.y, 0.0f, 1e-5f);
    // What was to the right now lies straight below or above the centre.
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_GT(std::abs(right.y), 0.01f);
    const glm::vec3 straightRight = toImage(straight, {1.0f, 0.0f, -5.0f}) - toImage(straight, {0, 0, -5.0f});
    EXPECT_NEAR(std::abs(right.y), straightRight.x * r, 1e-5f);
}

TEST_F(Frustums, TheCachedProjectionIsRecomputedOnlyAfterAChangeThatAffectsIt)
{
    EXPECT_TRUE(perspective->isProjectionOutOfDate()) << "a new frustum";
    EXPECT_EQ(perspective->projectionMatrix.getMatrix(), identity);
    const kavel::FrameInformation frame;
    perspective->update(frame);
    EXPECT_FALSE(perspective->isProjectionOutOfDate());
    const glm::mat4 first = perspective->projectionMatrix.getMatrix();
    EXPECT_NE(first, identity);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool affects;
    };
    FieldOfViewPerspectiveFrustum& fov = *perspective;
    const Case cases[] = {
        {"label", [&] { fov.label.setValue("lens"); }, false},
        {"vertical", [&] { fov.vertical.setValue(50.0 * degree); }, true},
        {"horizontal", [&] { fov.horizontal.setValue(50.0 * degree); }, true},
        {"linked", [&] { fov.linked.setValue(true); }, true},
        {"ratio", [&] { fov.ratio.setValue(4, 3); }, true},
        {"shift",
         [&] {
             fov.shift.setPoint({0.1f, 0.0f}, true);
         },
         true},
        {"rotation", [&] { fov.rotation.setValue(0.3); }, true},
        {"clipping", [&] { fov.clippingDistances.setBounds(1.0, 10.0); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const glm::mat4 before = fov.projectionMatrix.getMatrix();
        c.change();
        EXPECT_EQ(fov.isProjectionOutOfDate(), c.affects);
        EXPECT_EQ(fov.projectionMatrix.getMatrix(), before) << "nothing computed before the update or query";
        fov.getProjectionMatrix(fov.getAspectRatio());
        EXPECT_FALSE(fov.isProjectionOutOfDate());
        EXPECT_EQ(fov.projectionMatrix.getMatrix(), fov.computeProjectionMatrix(fov.getAspectRatio()));
    }
    orthographic->update(frame);
    orthographic->size.setSize(4.0, 2.0, true);
    EXPECT_TRUE(orthographic->isProjectionOutOfDate());
    orthographic->update(frame);
    EXPECT_EQ(orthographic->projectionMatrix.getMatrix(), orthographic->computeProjectionMatrix(2.0f));
}

TEST_F(Frustums, EditedAnglesAreClampedAndTheOtherAngleOrTheRatioFollows)
{
    const auto tanHalf = [](double a) { return std::tan(a / 2.0); };
    FieldOfViewPerspectiveFrustum& fov = *perspective;

    fov.horizontal.setValue(5.0 * degree);
    EXPECT_NEAR(fov.horizontal.getValue(), 10.0 * degree, 1e-12);
    EXPECT_NEAR(static_cast<double>(fov.ratio.p.getValue()) / fov.ratio.q.getValue(),
                tanHalf(10.0 * degree) / tanHalf(60.0 * degree), 1e-3)
        << "unlinked, the ratio follows";
    fov.vertical.setValue(175.0 * degree);
    EXPECT_NEAR(fov.vertical.getValue(), 170.0 * degree, 1e-12);
    EXPECT_NEAR(fov.horizontal.getValue(), 10.0 * degree, 1e-12) << "unlinked, the other angle stays";

    // A ratio of 0/1 is 1/1 first; the product of the tangents stays.
    ASSERT_TRUE(loadState(fov, "{horizontal = 1.0471975511965976, vertical = 1.0471975511965976}"));
    fov.ratio.setValue(0, 1);
    EXPECT_EQ(fov.ratio.p.getValue(), 1);
    EXPECT_EQ(fov.ratio.q.getValue(), 1);
    EXPECT_NEAR(fov.horizontal.getValue(), 60.0 * degree, 1e-12);
    EXPECT_NEAR(fov.vertical.getValue(), 60.0 * degree, 1e-12);

    const double product = tanHalf(fov.horizontal.getValue()) * tanHalf(fov.vertical.getValue());
    fov.ratio.setValue(16, 9);
    EXPECT_NEAR(tanHalf(fov.horizontal.getValue()) / tanHalf(fov.vertical.getValue()), 16.0 / 9.0, 1e-12);
    EXPECT_NEAR(tanHalf(fov.horizontal.getValue()) * tanHalf(fov.vertical.getValue()), product, 1e-12);

    // Linked: the ratio holds and the other angle follows.
    fov.linked.setValue(true);
    fov.vertical.setValue(40.0 * degree);
    EXPECT_NEAR(fov.vertical.getValue(), 40.0 * degree, 1e-12);
    EXPECT_NEAR(fov.horizontal.getValue(), 2.0 * std::atan(std::tan(20.0 * degree) * 16.0 / 9.0), 1e-12);
    EXPECT_EQ(fov.ratio.p.getValue(), 16);
    EXPECT_EQ(fov.ratio.q.getValue(), 9);
    fov.horizontal.setValue(100.0 * degree);
    EXPECT_NEAR(fov.vertical.getValue(), 2.0 * std::atan(std::tan(50.0 * degree) * 9.0 / 16.0), 1e-12);
    EXPECT_TRUE(fov.isTransactionUnit());
}

TEST_F(Frustums, AnAngleLoadedBeyondAHalfTurnLeavesTheRatioAsItIs)
{
    // The tangent of half such an angle is negative: the ratio it gives
    // would have a negative width.
    FieldOfViewPerspectiveFrustum& fov = *perspective;
    ASSERT_TRUE(loadState(fov, "{ratio = {p=16,q=9}, horizontal = 4.0, vertical = 1.0}"));
    fov.vertical.setValue(50.0 * degree);
    EXPECT_EQ(fov.ratio.p.getValue(), 16);
    EXPECT_EQ(fov.ratio.q.getValue(), 9);
}

TEST_F(Frustums, NothingAdjustsWhileAFrustumLoadsOrIsCopied)
{
    ASSERT_TRUE(loadState(*perspective, "{linked = True, ratio = {p=16,q=9}, horizontal = 0.05, vertical = 3.0}"));
    EXPECT_EQ(perspective->horizontal.getValue(), 0.05);
    EXPECT_EQ(perspective->vertical.getValue(), 3.0);
    EXPECT_EQ(perspective->ratio.p.getValue(), 16);
    EXPECT_EQ(perspective->ratio.q.getValue(), 9);

    const qix::Ref<qix::Object> copy(perspective->clone());
    const auto* copied = qix::Object::castTo<FieldOfViewPerspectiveFrustum>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->horizontal.getValue(), 0.05);
    EXPECT_EQ(copied->vertical.getValue(), 3.0);
    EXPECT_EQ(copied->ratio.p.getValue(), 16);
}

TEST_F(Frustums, ValidationReportsTheClippingDistancesThatCannotWork)
{
    struct Case
    {
        const char* what;
        Frustum* frustum;
        double nearDistance;
        double farDistance;
        int64_t state;
        const char* message;
    };
    using State = qix::SuccessState;
    const Case cases[] = {
        {"perspective, the defaults", perspective.get(), 0.1, 100.0, State::success, ""},
        {"perspective, near beyond far", perspective.get(), 10.0, 1.0, State::error, "Near plane is beyond far plane"},
        {"orthographic, near beyond far", orthographic.get(), 10.0, 1.0, State::error,
         "Near plane is beyond far plane"},
        {"perspective, near 0", perspective.get(), 0.0, 100.0, State::error, "Near plane is null"},
        {"orthographic, near 0", orthographic.get(), 0.0, 100.0, State::success, ""},
        {"perspective, a range of 1e7", perspective.get(), 0.001, 10000.0, State::warning,
         "Range between near and far planes is too high and may result in visual artefacts"},
        {"perspective, a range of 1e6", perspective.get(), 0.01, 10000.0, State::success, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.frustum->clippingDistances.setBounds(c.nearDistance, c.farDistance);
        qix::SuccessStatus status;
        EXPECT_EQ(c.frustum->checkValidity(status), c.state == State::success);
        EXPECT_EQ(status.getState(), c.state);
        EXPECT_EQ(status.getMessage(), c.message);
    }
}

TEST_F(Frustums, OlderDocumentsNearAndFarLoadAsTheClippingDistances)
{
    ASSERT_TRUE(loadState(*perspective, "{near = 0.5, far = 50.0}"));
    EXPECT_DOUBLE_EQ(perspective->clippingDistances.getBeginValue(), 0.5);
    EXPECT_DOUBLE_EQ(perspective->clippingDistances.getEndValue(), 50.0);
    ASSERT_TRUE(loadState(*orthographic, "{far = 7.0, near = -3.0}"));
    EXPECT_DOUBLE_EQ(orthographic->clippingDistances.getBeginValue(), -3.0);
    EXPECT_DOUBLE_EQ(orthographic->clippingDistances.getEndValue(), 7.0);
    EXPECT_DOUBLE_EQ(orthographic->clippingDistances.getCenterValue(), 2.0);
}

TEST_F(Frustums, TheDistancesAreEditableOnlyWhileTheyAreNotAutomatic)
{
    kavel::ClippingDistanceInterval& distances = perspective->clippingDistances;
    qix::Object* const sides[] = {distances.getCenter(), distances.getSize(), distances.getBegin(), distances.getEnd()};
    ASSERT_TRUE(distances.automatic.getValue());
    EXPECT_TRUE(distances.automatic.isEditable());
    for (qix::Object* side : sides)
    {
        ASSERT_NE(side, nullptr);
        EXPECT_FALSE(side->isEditable());
    }
    distances.automatic.setValue(false);
    EXPECT_TRUE(distances.automatic.isEditable());
    for (qix::Object* side : sides)
        EXPECT_TRUE(side->isEditable());
}

// The lines of the wireframe as the recording renderer writes them: the
// corners of the image brought back to local space.
juce::StringArray expectedWireframe(const glm::vec3 (&nearCorners)[4], const glm::vec3 (&farCorners)[4],
                                    bool perspective)
{
    using R = typetest::RecordingRenderer;
    const auto line = [](const glm::vec3& a, const glm::vec3& b) { return "line " + R::point(a) + " " + R::point(b); };
    juce::StringArray calls{"begin 1 1 1 1"};
    for (const auto* face : {nearCorners, farCorners})
        for (int i = 0; i < 4; ++i)
            calls.add(line(face[i], face[(i + 1) % 4]));
    for (int i = 0; i < 4; ++i)
        calls.add(line(nearCorners[i], farCorners[i]));
    calls.add("point (0,0,0) " + juce::String(perspective ? 2 : 5));
    calls.add("end");
    calls.add("begin 0.7 0.7 0.7 0.7");
    if (perspective)
        for (const glm::vec3& corner : nearCorners)
            calls.add(line(glm::vec3(0.0f), corner));
    for (const auto* face : {nearCorners, farCorners})
    {
        calls.add(line((face[0] + face[1]) * 0.5f, (face[2] + face[3]) * 0.5f));
        calls.add(line((face[1] + face[2]) * 0.5f, (face[3] + face[0]) * 0.5f));
    }
    calls.add("end");
    calls.add("begin 1 0 0 1");
    calls.add(line(glm::vec3(0.0f), (farCorners[0] + farCorners[1] + farCorners[2] + farCorners[3]) * 0.25f));
    calls.add("end");
    return calls;
}

// A coordinate a rounding away from 0 on either side reads as 0.
juce::String withoutNegativeZeros(const juce::StringArray& calls)
{
    return calls.joinIntoString("\n").replace("-0,", "0,").replace("-0)", "0)");
}

TEST_F(Frustums, TheHelperDrawsTheWireframeTheEyeAndTheAxisInTheirColours)
{
    // Image corners (1, 1), (0, 1), (0, 0), (1, 0): right-bottom first, y down.
    // Clipping distances of 1 and 10 m: single precision brings the far
    // corners back to within the recorded digits.
    perspective->clippingDistances.setBounds(1.0, 10.0);
    const float n = std::tan(static_cast<float>(30.0 * degree));
    const float f = 10.0f * n;
    const glm::vec3 nearPerspective[4] = {{n, -n, -1.0f}, {-n, -n, -1.0f}, {-n, n, -1.0f}, {n, n, -1.0f}};
    const glm::vec3 farPerspective[4] = {{f, -f, -10.0f}, {-f, -f, -10.0f}, {-f, f, -10.0f}, {f, f, -10.0f}};
    typetest::RecordingRenderer renderer;
    perspective->drawHelper(renderer);
    EXPECT_EQ(withoutNegativeZeros(renderer.calls),
              withoutNegativeZeros(expectedWireframe(nearPerspective, farPerspective, true)));

    // The orthographic box reaches behind its origin: its near face at +100.
    orthographic->size.setSize(4.0, 2.0, true);
    const glm::vec3 nearBox[4] = {{2, -1, 100}, {-2, -1, 100}, {-2, 1, 100}, {2, 1, 100}};
    const glm::vec3 farBox[4] = {{2, -1, -100}, {-2, -1, -100}, {-2, 1, -100}, {2, 1, -100}};
    renderer.calls.clear();
    orthographic->drawHelper(renderer);
    EXPECT_EQ(withoutNegativeZeros(renderer.calls), withoutNegativeZeros(expectedWireframe(nearBox, farBox, false)));

    // Nothing of a colour whose draw cannot begin.
    renderer.calls.clear();
    renderer.canBegin = false;
    orthographic->drawHelper(renderer);
    EXPECT_EQ(renderer.calls, (juce::StringArray{"begin 1 1 1 1", "begin 0.7 0.7 0.7 0.7", "begin 1 0 0 1"}));
}

TEST_F(Frustums, TheUVMappingIsMadeByItsClassButNotInteractively)
{
    const qix::Class* c = qix::findClass("UVMapping");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->getBooleanAttribute("creatableInteractively", true));
    EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "KavelSDK/Node/UVMapping.kglsl");
    EXPECT_EQ(qix::findClass("Mapping3d")->getTextAttribute("shaderSourceCodeOrigin"), "KavelSDK/Node/Mapping3d.kglsl");
    EXPECT_EQ(qix::findClass("Frustum")->getTextAttribute("shaderSourceCodeOrigin"), "KavelSDK/Node/Frustum.kglsl");
    const qix::Ref<kavel::Mapping3d> made(
        qix::Object::castTo<kavel::Mapping3d>(const_cast<qix::Class*>(c)->createObject()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getClass(), c);
    EXPECT_EQ(made->getSize(), glm::vec2(0.0f, 0.0f));
    typetest::RecordingRenderer renderer;
    made->drawHelper(renderer);
    EXPECT_TRUE(renderer.calls.isEmpty());
}

TEST_F(Frustums, TheHelperSizeIsEightTenthsOfTheShorterWindowUnitInLocalSpace)
{
    // Window units of 10 m along x and 5 m along y, the origin in the middle.
    glm::mat4 modelToWindow(1.0f);
    modelToWindow[0][0] = 0.1f;
    modelToWindow[1][1] = 0.2f;
    modelToWindow[3] = glm::vec4(0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(kavel::Mapping3d::computeHelperSize(modelToWindow), 4.0f, 1e-5f);
    // Through a perspective, at the origin's depth.
    const glm::mat4 seen = perspective->getProjectionMatrix(1.0f) * glm::translate(identity, {0.0f, 0.0f, -5.0f});
    const float unit = 2.0f * 5.0f * std::tan(static_cast<float>(30.0 * degree));
    EXPECT_NEAR(kavel::Mapping3d::computeHelperSize(seen), 0.8f * unit, 1e-3f);
}

// One edit of an angle, with the ratio that follows it, is one undo step.
class FrustumEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        return kavel::createKavelSDKLibrary();
    }
    qix::Object* createRootObject() override
    {
        frustum = make<FieldOfViewPerspectiveFrustum>("FieldOfViewPerspectiveFrustum");
        return frustum;
    }
    FieldOfViewPerspectiveFrustum* frustum = nullptr;
};

TEST_F(FrustumEditing, AnAngleEditWithWhatFollowsIsOneUndoStep)
{
    ASSERT_NE(frustum, nullptr);
    const int steps = numSteps();
    qix::PositiveAngle narrow(40.0 * degree);
    service->accessor.assign(frustum->vertical, narrow, "Set vertical", nullptr);
    EXPECT_NEAR(frustum->vertical.getValue(), 40.0 * degree, 1e-12);
    const int p = frustum->ratio.p.getValue();
    const int q = frustum->ratio.q.getValue();
    EXPECT_FALSE(p == 1 && q == 1) << "the ratio followed";
    EXPECT_EQ(numSteps(), steps + 1);

    history->undo();
    EXPECT_NEAR(frustum->vertical.getValue(), 60.0 * degree, 1e-12);
    EXPECT_EQ(frustum->ratio.p.getValue(), 1);
    EXPECT_EQ(frustum->ratio.q.getValue(), 1);
    history->redo();
    EXPECT_NEAR(frustum->vertical.getValue(), 40.0 * degree, 1e-12);
    EXPECT_EQ(frustum->ratio.p.getValue(), p);
    EXPECT_EQ(frustum->ratio.q.getValue(), q);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
