#include "Plugins/Layer/Placement/PlacementTestSupport.h"

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Type/NumberAccess.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/Vector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using placementtest::CanvasHolder;
using placementtest::matricesNear;

constexpr float pi = 3.14159265358979323846f;
constexpr float halfPi = pi / 2.0f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

bool isFinite(const glm::mat3& h)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(h[c][r]))
                return false;
    return true;
}

// The image of a content point through the placement's matrix.
glm::vec2 mapPoint(const glm::mat4& m, const glm::vec2& u)
{
    const glm::vec4 q = m * glm::vec4(u, 0.0f, 1.0f);
    return glm::vec2(q) / q.w;
}

class ParametricPlacement : public placementtest::ParametricPlacementTest
{
protected:
    void setMembers(float rotation, int64_t orientation, bool horizontal, bool vertical)
    {
        placement->rotation.setValue(rotation, true);
        placement->orientation.setValue(orientation);
        placement->horizontalFlip.setValue(horizontal, true);
        placement->verticalFlip.setValue(vertical, true);
    }
};

TEST_F(ParametricPlacement, TheDefaultFillsItsCanvasWithOrWithoutACanvasProvider)
{
    EXPECT_TRUE(matricesNear(placement->getMatrix(), glm::mat4(1.0f), 0.0f));
    EXPECT_EQ(factorScale()->getCanvasRatio(), glm::vec2(1.0f));

    // Alone, both canvases are the empty one: ratio (1, 1), aspect ratio 1.
    const auto alone = layerplugintest::makeByName<kavel::Parametric2dPlacement>("Parametric2dPlacement");
    ASSERT_NE(alone.get(), nullptr);
    auto* scale = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(alone->scale.get());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getCanvasRatio(), glm::vec2(1.0f));
    EXPECT_EQ(scale->getScale(), glm::vec2(1.0f));
    EXPECT_TRUE(matricesNear(alone->getMatrix(), glm::mat4(1.0f), 0.0f));
    alone->rotation.setValue(halfPi, true);
    // Square: a quarter turn about the centre, unstretched.
    EXPECT_NEAR(glm::distance(mapPoint(alone->getMatrix(), {1.0f, 0.5f}), glm::vec2(0.5f, 1.0f)), 0.0f, 1e-6f);
}

TEST_F(ParametricPlacement, TheCanvasRatioComesFromTheSizesElseTheResolutionsElseIsZero)
{
    struct Case
    {
        const char* name;
        glm::vec2 canvasResolution, canvasSize, placementResolution, placementSize, ratio;
    };
    const Case cases[] = {
        {"resolutions", {400, 100}, {0, 0}, {200, 50}, {0, 0}, {2.0f, 2.0f}},
        {"sizes first", {400, 100}, {3, 1}, {200, 50}, {1, 1}, {3.0f, 1.0f}},
        {"a size of one side only", {400, 100}, {3, 0}, {100, 100}, {1, 1}, {4.0f, 1.0f}},
        {"no resolution of the placement canvas", {400, 100}, {0, 0}, {0, 0}, {0, 0}, {0.0f, 0.0f}},
        {"a zero side", {400, 0}, {0, 0}, {200, 50}, {0, 0}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        holder->canvas.resolution = c.canvasResolution;
        holder->canvas.size = c.canvasSize;
        holder->placementCanvas.resolution = c.placementResolution;
        holder->placementCanvas.size = c.placementSize;
        EXPECT_EQ(factorScale()->getCanvasRatio(), c.ratio);
        const glm::vec2 expected = c.ratio.x != 0.0f && c.ratio.y != 0.0f ? 1.0f / c.ratio : glm::vec2(0.0f);
        EXPECT_EQ(factorScale()->getScale(), expected);
    }
}

TEST_F(ParametricPlacement, TheMatrixTurnsInAnAspectCorrectedSpaceAndStaysFiniteWithoutAnAspectRatio)
{
    // Rows (0, -1/2) and (2, 0) on a canvas twice as wide as high.
    const glm::mat3 h = kavel::makeParametric2dPlacementMatrix({0.5f, 0.5f}, {0.5f, 0.5f}, halfPi, {1.0f, 1.0f}, 2.0f);
    EXPECT_NEAR(h[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(h[1][0], -0.5f, 1e-6f);
    EXPECT_NEAR(h[0][1], 2.0f, 1e-6f);
    EXPECT_NEAR(h[1][1], 0.0f, 1e-6f);
    EXPECT_EQ(glm::vec3(h[0][2], h[1][2], h[2][2]), glm::vec3(0.0f, 0.0f, 1.0f));
    // The translation pins the anchor to the position.
    EXPECT_NEAR(glm::distance(glm::vec2(h * glm::vec3(0.5f, 0.5f, 1.0f)), glm::vec2(0.5f)), 0.0f, 1e-6f);

    // The same through a placement on such a canvas.
    setCanvases({200.0f, 100.0f}, {200.0f, 100.0f});
    placement->rotation.setValue(halfPi, true);
    EXPECT_TRUE(matricesNear(placement->getMatrix(), kavel::xyHomographyToMat4(h), 1e-6f));

    // Without a turn the aspect steps are skipped, whatever the ratio; with
    // one, an aspect ratio that is 0 or not finite skips them as well.
    struct Case
    {
        float angle;
        float aspectRatio;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.0f, nan},      {0.0f, infinity}, {0.5f, 0.0f},
                          {0.5f, nan},  {0.5f, infinity}, {-2.0f, -0.0f}};
    for (const Case& c : cases)
    {
        const glm::mat3 m =
            kavel::makeParametric2dPlacementMatrix({0.25f, 0.5f}, {0.5f, 0.5f}, c.angle, {2.0f, 1.0f}, c.aspectRatio);
        EXPECT_TRUE(isFinite(m)) << c.angle << " " << c.aspectRatio;
        EXPECT_TRUE(matricesNear(kavel::xyHomographyToMat4(m),
                                 kavel::xyHomographyToMat4(kavel::makeParametric2dPlacementMatrix(
                                     {0.25f, 0.5f}, {0.5f, 0.5f}, c.angle, {2.0f, 1.0f}, 1.0f)),
                                 1e-6f))
            << c.angle << " " << c.aspectRatio;
    }
}

TEST_F(ParametricPlacement, FlipsMirrorAboutTheAnchorAndAHalfTurnIsBothFlips)
{
    placement->anchor.setPoint({0.25f, 0.75f}, true);
    placement->position.setPoint({0.4f, 0.6f}, true);
    placement->rotation.setValue(0.3, true);
    const glm::mat4 plain = placement->getMatrix();

    placement->horizontalFlip.setValue(true, true);
    const glm::mat4 mirrored = placement->getMatrix();
    for (const glm::vec2& u : {glm::vec2(0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(0.7f, 0.2f)})
    {
        // The mirror line is the vertical through the anchor (x = 0.25).
        const glm::vec2 image = glm::vec2(0.5f - u.x, u.y);
        EXPECT_NEAR(glm::distance(mapPoint(mirrored, u), mapPoint(plain, image)), 0.0f, 1e-5f);
    }
    EXPECT_NEAR(glm::distance(mapPoint(mirrored, {0.25f, 0.75f}), glm::vec2(0.4f, 0.6f)), 0.0f, 1e-6f);

    placement->verticalFlip.setValue(true, true);
    const glm::mat4 bothFlips = placement->getMatrix();
    setMembers(0.3f, kavel::Placement2dOrientation::rotated180, false, false);
    EXPECT_TRUE(matricesNear(placement->getMatrix(), bothFlips, 1e-6f));
}

TEST_F(ParametricPlacement, SetFromMatrixGivesBackTheTurnAndFlipsThatDrawTheSamePicture)
{
    struct Case
    {
        float rotation;
        int64_t orientation;
        bool horizontal, vertical;
        float rotationBack;
        bool horizontalBack, verticalBack;
    };
    const Case cases[] = {
        {0.3f, kavel::Placement2dOrientation::normal, false, false, 0.3f, false, false},
        {2.0f, kavel::Placement2dOrientation::normal, false, false, 2.0f - pi, true, true},
        {-2.0f, kavel::Placement2dOrientation::normal, false, false, -2.0f, false, false},
        // A mirror comes back as the vertical flip, with a half turn for the
        // horizontal one.
        {0.3f, kavel::Placement2dOrientation::normal, true, false, 0.3f, false, true},
        {0.3f, kavel::Placement2dOrientation::normal, false, true, 0.3f - pi, false, true},
        // The orientation stays and its turn is taken out of the rotation,
        // which stays within a half turn either way.
        {0.3f, kavel::Placement2dOrientation::rotated90Cw, false, false, 0.3f - pi, true, true},
        {0.3f, kavel::Placement2dOrientation::rotated90Ccw, false, false, 0.3f, false, false},
        {0.3f, kavel::Placement2dOrientation::rotated180, false, false, 0.3f, false, false},
        {-2.5f, kavel::Placement2dOrientation::rotated90Cw, true, false, -2.5f, false, true},
    };
    setCanvases({200.0f, 100.0f}, {100.0f, 100.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rotation << " orientation " << c.orientation << " flips " << c.horizontal
                                        << c.vertical);
        placement->anchor.setPoint({0.3f, 0.6f}, true);
        placement->position.setPoint({0.45f, 0.55f}, true);
        factorScale()->scaleFactor.setSize(1.5, 0.5, true);
        setMembers(c.rotation, c.orientation, c.horizontal, c.vertical);
        const glm::mat4 given = placement->getMatrix();

        setMembers(0.0f, c.orientation, false, false);
        placement->position.setPoint({0.0f, 0.0f}, true);
        factorScale()->scaleFactor.setSize(1.0, 1.0, true);
        placement->setFromMatrix(given);
        EXPECT_NEAR(placement->rotation.getValue(), c.rotationBack, 1e-5);
        EXPECT_EQ(placement->horizontalFlip.getValue(), c.horizontalBack);
        EXPECT_EQ(placement->verticalFlip.getValue(), c.verticalBack);
        EXPECT_EQ(placement->orientation.getValue(), c.orientation);
        EXPECT_NEAR(glm::distance(placement->position.getPoint(), glm::vec2(0.45f, 0.55f)), 0.0f, 1e-5f);
        EXPECT_TRUE(matricesNear(placement->getMatrix(), given, 2e-5f));
    }
}

TEST_F(ParametricPlacement, AMatrixThatDoesNotDecomposeResetsWhileATinyScaleRoundTrips)
{
    placement->anchor.setPoint({0.0f, 0.0f}, true);
    struct Case
    {
        const char* name;
        glm::mat4 matrix;
    };
    glm::mat4 noW = glm::mat4(1.0f);
    noW[3][3] = 0.0f;
    glm::mat4 flat = glm::mat4(1.0f);
    flat[0] = glm::vec4(0.5f, 0.25f, 0.0f, 0.0f);
    flat[1] = glm::vec4(1.0f, 0.5f, 0.0f, 0.0f);
    flat[3] = glm::vec4(0.3f, 0.4f, 0.0f, 1.0f);
    glm::mat4 zero = glm::mat4(1.0f);
    zero[0][0] = 0.0f;
    zero[1][1] = 0.0f;
    zero[3] = glm::vec4(0.7f, 0.2f, 0.0f, 1.0f);
    const Case cases[] = {{"last element 0", noW}, {"parallel columns", flat}, {"scale (0, 0)", zero}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setMembers(1.0f, kavel::Placement2dOrientation::normal, true, true);
        placement->position.setPoint({0.6f, 0.6f}, true);
        factorScale()->scaleFactor.setSize(2.0, 2.0, true);
        placement->setFromMatrix(c.matrix);
        EXPECT_EQ(placement->position.getPoint(), glm::vec2(0.0f));
        EXPECT_EQ(factorScale()->getScale(), glm::vec2(0.0f));
        EXPECT_EQ(placement->rotation.getValue(), 0.0);
        EXPECT_FALSE(placement->horizontalFlip.getValue());
        EXPECT_FALSE(placement->verticalFlip.getValue());
    }

    for (const float tiny : {1e-4f, 1e-6f})
    {
        SCOPED_TRACE(tiny);
        setMembers(0.4f, kavel::Placement2dOrientation::normal, false, false);
        placement->position.setPoint({0.3f, 0.7f}, true);
        factorScale()->scaleFactor.setSize(tiny, tiny, true);
        const glm::mat4 given = placement->getMatrix();
        setMembers(0.0f, kavel::Placement2dOrientation::normal, false, false);
        factorScale()->scaleFactor.setSize(1.0, 1.0, true);
        placement->setFromMatrix(given);
        EXPECT_NEAR(factorScale()->scaleFactor.getWidthValue(), tiny, tiny * 1e-4);
        EXPECT_NEAR(factorScale()->scaleFactor.getHeightValue(), tiny, tiny * 1e-4);
        EXPECT_NEAR(placement->rotation.getValue(), 0.4, 1e-5);
        EXPECT_TRUE(matricesNear(placement->getMatrix(), given, 1e-6f));
    }
}

TEST_F(ParametricPlacement, WithoutAUsableAspectRatioTheMatrixAndSetFromMatrixStayFinite)
{
    // Canvas sizes whose ratio is not finite, or is 0 after rounding; a size
    // scale, which does not read the canvases.
    const auto scale = layerplugintest::makeByName<kavel::SizePlacement2dScale>("SizePlacement2dScale");
    ASSERT_NE(scale.get(), nullptr);
    placement->scale.set(scale.get(), true);
    const glm::vec2 sizes[] = {{infinity, 1.0f}, {nan, 1.0f}, {1e-30f, 1e30f}};
    const glm::mat4 given = kavel::xyHomographyToMat4(
        kavel::makeParametric2dPlacementMatrix({0.5f, 0.5f}, {0.25f, 0.5f}, 0.5f, {0.5f, 0.5f}, 1.0f));
    for (const glm::vec2& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        holder->canvas.size = size;
        holder->placementCanvas.size = size;
        placement->rotation.setValue(0.0, true);
        placement->setFromMatrix(given);
        EXPECT_NEAR(placement->rotation.getValue(), 0.5, 1e-5);
        EXPECT_NEAR(glm::distance(placement->position.getPoint(), glm::vec2(0.25f, 0.5f)), 0.0f, 1e-6f);
        EXPECT_NEAR(glm::distance(scale->getScale(), glm::vec2(0.5f)), 0.0f, 1e-6f);
        const glm::mat4 refilled = placement->getMatrix();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_TRUE(std::isfinite(refilled[c][r])) << c << r;
    }
}

TEST_F(ParametricPlacement, AssigningFromAnotherPlacementAppliesTheCanvasMatrixAfterItAndCanSnap)
{
    kavel::Parametric2dPlacement* other = putNewPlacement(holder->frame);
    ASSERT_NE(other, nullptr);
    other->position.setPoint({0.3f, 0.4f}, true);
    other->rotation.setValue(0.2, true);
    other->anchor.setPoint({0.2f, 0.2f}, true);
    auto* otherScale = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(other->scale.get());
    otherScale->scaleFactor.setSize(0.5, 0.5, true);
    // Half the size, then a move right by 0.1013 of the canvas.
    glm::mat3 k(1.0f);
    k[0][0] = 0.5f;
    k[1][1] = 0.5f;
    k[2] = glm::vec3(0.1013f, 0.0f, 1.0f);
    const glm::mat4 expected = kavel::xyHomographyToMat4(k) * other->getMatrix();

    placement->assignFromPlacement(*other, k, false);
    EXPECT_TRUE(matricesNear(placement->getMatrix(), expected, 1e-5f));

    // 200 × 100 pixels: the position goes onto the nearest whole pixels.
    placement->assignFromPlacement(*other, k, true);
    const glm::vec2 p = placement->position.getPoint();
    EXPECT_FLOAT_EQ(p.x * 200.0f, std::round(p.x * 200.0f));
    EXPECT_FLOAT_EQ(p.y * 100.0f, std::round(p.y * 100.0f));
    EXPECT_LE(std::fabs(p.x * 200.0f - mapPoint(expected, {0.5f, 0.5f}).x * 200.0f), 1.0f);
}

TEST_F(ParametricPlacement, SwitchingTheScaleKindKeepsThePicture)
{
    // The canvas is twice the placement canvas: a factor of 2 fills it.
    setCanvases({400.0f, 200.0f}, {200.0f, 100.0f});
    factorScale()->scaleFactor.setSize(2.0, 2.0, true);
    EXPECT_EQ(factorScale()->getScale(), glm::vec2(1.0f));
    const glm::mat4 before = placement->getMatrix();

    const auto size = layerplugintest::makeByName<kavel::SizePlacement2dScale>("SizePlacement2dScale");
    ASSERT_NE(size.get(), nullptr);
    ASSERT_TRUE(factorScale()->canAssignTo(*size));
    factorScale()->assignTo(*size);
    EXPECT_EQ(size->size.getSize(), glm::vec2(1.0f));
    placement->scale.set(size.get(), true);
    EXPECT_TRUE(matricesNear(placement->getMatrix(), before, 1e-6f));

    // And back.
    const auto factor = layerplugintest::makeByName<kavel::ScaleFactorPlacement2dScale>("ScaleFactorPlacement2dScale");
    ASSERT_NE(factor.get(), nullptr);
    placement->scale.set(factor.get(), true);
    size->assignTo(*factor);
    EXPECT_EQ(factor->scaleFactor.getVector(), glm::vec2(2.0f));
}

TEST_F(ParametricPlacement, AFactorWithoutACanvasRatioKeepsItsValue)
{
    // No resolution for the placement canvas: the ratio is (0, 0).
    setCanvases({400.0f, 200.0f}, {0.0f, 0.0f});
    factorScale()->scaleFactor.setSize(1.5, 0.75, true);
    factorScale()->setScale({3.0f, 4.0f});
    EXPECT_EQ(factorScale()->scaleFactor.getVector(), glm::vec2(1.5f, 0.75f));
    EXPECT_EQ(factorScale()->getScale(), glm::vec2(0.0f));
    // The effective scale (0, 0) collapses the content onto its position.
    EXPECT_EQ(mapPoint(placement->getMatrix(), {1.0f, 1.0f}), glm::vec2(0.5f));
}

TEST_F(ParametricPlacement, AChangeInsideTheScaleMarksThePlacementOutOfDateAndCounts)
{
    const glm::mat4 before = placement->getMatrix();
    ASSERT_FALSE(placement->isDirty());
    const uint64_t count = placement->getChangeCount();
    factorScale()->scaleFactor.setSize(0.5, 0.5, true);
    EXPECT_TRUE(placement->isDirty());
    EXPECT_NE(placement->getChangeCount(), count);
    EXPECT_FALSE(matricesNear(placement->getMatrix(), before, 0.1f));
    EXPECT_NEAR(glm::distance(mapPoint(placement->getMatrix(), {1.0f, 1.0f}), glm::vec2(0.75f)), 0.0f, 1e-6f);

    // Without a scale object the content collapses onto its position.
    placement->scale.set(nullptr, true);
    EXPECT_EQ(mapPoint(placement->getMatrix(), {1.0f, 0.0f}), glm::vec2(0.5f));
}

// A member that is not a number spoils the matrix only while it lasts: once
// it is a number again the matrix is the one of those values, a linked scale
// factor's other side included.
TEST_F(ParametricPlacement, AMemberThatWasNotANumberLeavesNoTraceInTheMatrix)
{
    placement->rotation.setValue(0.3, true);
    placement->position.setPoint({0.4f, 0.6f}, true);
    factorScale()->scaleFactor.setSize(0.5, 0.25, true);
    const glm::mat4 good = placement->getMatrix();
    ASSERT_TRUE(matricesNear(good, good, 0.0f));

    struct Case
    {
        const char* member;
        std::function<void(float)> set;
        float goodValue;
    };
    const Case cases[] = {
        {"rotation", [this](float v) { placement->rotation.setValue(v, true); }, 0.3f},
        {"position x",
         [this](float v) {
             placement->position.setPoint({v, 0.6f}, true);
         },
         0.4f},
        {"anchor y",
         [this](float v) {
             placement->anchor.setPoint({0.5f, v}, true);
         },
         0.5f},
        {"linked scale width",
         [this](float v) {
             factorScale()->scaleFactor.linked.setValue(true);
             kavel::setNumber(factorScale()->scaleFactor.getWidth(), v, true);
         },
         0.5f},
        // Unlinked while the width is no number, then linked as it is set.
        {"scale width, linked afterwards",
         [this](float v) {
             factorScale()->scaleFactor.linked.setValue(!std::isnan(v));
             kavel::setNumber(factorScale()->scaleFactor.getWidth(), v, true);
         },
         0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.member);
        c.set(nan);
        EXPECT_FALSE(matricesNear(placement->getMatrix(), good, 1.0f)) << "no number, no matrix";
        c.set(c.goodValue);
        EXPECT_TRUE(matricesNear(placement->getMatrix(), good, 1e-6f));
        factorScale()->scaleFactor.linked.setValue(false);
    }
}

TEST_F(ParametricPlacement, TheScalePointerTakesAndGivesTheScaleAsAVector)
{
    kavel::Placement2dScaleOwnedPointer& pointer = placement->scale;
    graphics::Vector2d vector(0.5, 0.25);
    ASSERT_TRUE(pointer.canConvertFrom(vector));
    EXPECT_FALSE(pointer.canConvertFrom(qix::Real(1.0)));
    pointer.convertFrom(vector);
    EXPECT_EQ(factorScale()->getScale(), glm::vec2(0.5f, 0.25f));

    graphics::Vector2d out(9.0, 9.0);
    ASSERT_TRUE(pointer.canAssignTo(out));
    pointer.assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec2(0.5f, 0.25f));
    graphics::Vector2d fromScale;
    ASSERT_TRUE(factorScale()->canAssignTo(fromScale));
    EXPECT_FALSE(factorScale()->canAssignTo(qix::Real(1.0)));
    factorScale()->assignTo(fromScale);
    EXPECT_EQ(fromScale.getVector(), glm::vec2(0.5f, 0.25f));

    pointer.set(nullptr, true);
    pointer.convertFrom(vector);
    EXPECT_EQ(pointer.get(), nullptr);
    pointer.assignTo(out);
    EXPECT_EQ(out.getVector(), glm::vec2(0.0f));
}

TEST_F(ParametricPlacement, TheScalePointerReachesOnlyThePointeesSizeOrFactor)
{
    kavel::Placement2dScaleOwnedPointer& pointer = placement->scale;
    EXPECT_EQ(pointer.getVariableByName("stretch"), nullptr);
    EXPECT_EQ(pointer.getVariableByName("scaleFactor"), &factorScale()->scaleFactor);
    EXPECT_EQ(pointer.getVariableByName("size"), nullptr);
    EXPECT_EQ(pointer.getClassName(), "Placement2dScaleOwnedPointer");

    const auto size = layerplugintest::makeByName<kavel::SizePlacement2dScale>("SizePlacement2dScale");
    pointer.set(size.get(), true);
    EXPECT_EQ(pointer.getVariableByName("size"), &size->size);
    EXPECT_EQ(pointer.getVariableByName("scaleFactor"), nullptr);
    EXPECT_EQ(pointer.getVariableByName("stretch"), nullptr);

    pointer.set(nullptr, true);
    for (const char* name : {"size", "scaleFactor", "stretch", "width"})
        EXPECT_EQ(pointer.getVariableByName(name), nullptr) << name;
}

// Where the placement sits for a load.
enum class Holder
{
    placement,
    extractor,
    frame
};

struct LoadCase
{
    const char* name;
    Holder holder;
    const char* state;
    bool loads;
    // "factor", "size" or "unchanged" (the default factor (1, 1) stays).
    const char* kind;
    glm::vec2 value;
};

TEST_F(ParametricPlacement, TheScaleLoadsFromItsOwnFormAndFromEachOlderOne)
{
    const LoadCase cases[] = {
        {"owned pointer",
         Holder::placement,
         "{scale = => 'SizePlacement2dScale {size = {width=0.5, height=0.25, linked=False}}}",
         true,
         "size",
         {0.5f, 0.25f}},
        {"owned pointer with older names inside",
         Holder::placement,
         "{scale = => 'ScaleFactorPlacement2dScale {scaleFactor = {width=3.0, height=2.0, linked=False}, "
         "stretch = True, mode = \"relative\"}}",
         true,
         "factor",
         {3.0f, 2.0f}},
        {"relative in pixels",
         Holder::placement,
         "{scale = {mode = \"relative\", ratio = {width = 2.0, height = 3.0, targetUnit = \"pixels\", "
         "sourceUnit = \"pixels\"}}}",
         true,
         "factor",
         {2.0f, 3.0f}},
        {"relative in percents under an extractor",
         Holder::extractor,
         "{scale = {mode = \"relative\", ratio = {width = 0.5, height = 0.5, targetUnit = \"percents\", "
         "sourceUnit = \"percents\"}}}",
         true,
         "factor",
         {0.5f, 0.5f}},
        {"relative in percents under a frame",
         Holder::frame,
         "{scale = {mode = \"relative\", ratio = {width = 0.25, height = 0.5, targetUnit = \"percents\", "
         "sourceUnit = \"percents\"}}}",
         true,
         "factor",
         {0.25f, 0.5f}},
        {"relative in percents elsewhere",
         Holder::placement,
         "{scale = {mode = \"relative\", ratio = {width = 0.25, height = 0.5, targetUnit = \"percents\", "
         "sourceUnit = \"percents\"}}}",
         true,
         "unchanged",
         {1.0f, 1.0f}},
        {"relative in meters",
         Holder::extractor,
         "{scale = {mode = \"relative\", ratio = {width = 0.25, height = 0.5, targetUnit = \"meters\", "
         "sourceUnit = \"meters\"}}}",
         true,
         "unchanged",
         {1.0f, 1.0f}},
        {"relative in differing units",
         Holder::extractor,
         "{scale = {mode = \"relative\", ratio = {width = 0.25, height = 0.5, targetUnit = \"pixels\", "
         "sourceUnit = \"percents\"}}}",
         false,
         "unchanged",
         {1.0f, 1.0f}},
        {"relative without a ratio",
         Holder::placement,
         "{scale = {mode = \"relative\"}}",
         true,
         "unchanged",
         {1.0f, 1.0f}},
        {"absolute with a size",
         Holder::placement,
         "{scale = {mode = \"absolute\", size = {width = 0.5, height = 0.75, linked = False}}}",
         true,
         "size",
         {0.5f, 0.75f}},
        {"a size of version 1",
         Holder::placement,
         "{scale = {size = #1 {width = 0.25, height = 0.5, linked = False}}}",
         true,
         "size",
         {0.25f, 0.5f}},
        {"a ratio alone",
         Holder::placement,
         "{scale = {ratio = {width = 2.0, height = 2.0}}}",
         true,
         "unchanged",
         {1.0f, 1.0f}},
        {"stretch",
         Holder::placement,
         "{scale = {stretch = True, size = {width = 1.0, height = 1.0, linked = True}}}",
         true,
         "size",
         {1.0f, 1.0f}},
        {"no stretch",
         Holder::placement,
         "{scale = {stretch = False, size = {width = 1.0, height = 1.0, linked = True}, "
         "scaleFactor = {width = 0.5, height = 2.0, linked = False}}}",
         true,
         "factor",
         {0.5f, 2.0f}},
        {"a factor alone",
         Holder::placement,
         "{scale = {scaleFactor = {width = 4.0, height = 4.0, linked = True}}}",
         true,
         "factor",
         {4.0f, 4.0f}},
        {"a size alone",
         Holder::placement,
         "{scale = {size = {width = 0.5, height = 0.5, linked = True}}}",
         true,
         "factor",
         {1.0f, 1.0f}},
        {"stretch alone", Holder::placement, "{scale = {stretch = True}}", true, "size", {0.0f, 0.0f}},
        {"nothing known", Holder::placement, "{scale = {width = 3.0}}", true, "unchanged", {1.0f, 1.0f}},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::OwnedPointer<kavel::Placement2d>& pointer = c.holder == Holder::extractor ? holder->extractor
                                                         : c.holder == Holder::frame   ? holder->frame
                                                                                       : holder->placement;
        kavel::Parametric2dPlacement* loaded = putNewPlacement(pointer);
        ASSERT_NE(loaded, nullptr);
        const kavel::Placement2dScale* before = loaded->scale.get();
        EXPECT_EQ(layerplugintest::loadText(*loaded, c.state), c.loads);
        const juce::String kind(c.kind);
        if (kind == "unchanged")
        {
            EXPECT_EQ(loaded->scale.get(), before);
            continue;
        }
        if (kind == "size")
        {
            const auto* size = qix::Object::castTo<kavel::SizePlacement2dScale>(loaded->scale.get());
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(size->size.getSize(), c.value);
        }
        else
        {
            const auto* factor = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(loaded->scale.get());
            ASSERT_NE(factor, nullptr);
            EXPECT_EQ(factor->scaleFactor.getVector(), c.value);
        }
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
