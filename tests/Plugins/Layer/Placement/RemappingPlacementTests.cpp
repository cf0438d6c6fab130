#include "KavelSDK/Type/RecordingRenderer.h"
#include "Plugins/Layer/Placement/PlacementTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Type/Quadrilateral.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/state/History.h>
#include <qix/state/TransactionBuilder.h>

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

constexpr float pi = 3.14159265358979323846f;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const Corners unitCorners = {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f, 1.0f),
                             glm::vec2(0.0f, 1.0f)};
const Corners first = {glm::vec2(0.1f, 0.15f), glm::vec2(0.85f, 0.05f), glm::vec2(0.7f, 0.9f), glm::vec2(0.2f, 0.7f)};
const Corners second = {glm::vec2(0.3f, 0.35f), glm::vec2(0.65f, 0.25f), glm::vec2(0.9f, 0.5f), glm::vec2(0.0f, 0.9f)};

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
        if (const float distance = glm::distance(a[i], b[i]); !(distance <= largest))
            largest = distance;
    return largest;
}

void setCorners(kavel::Quadrilateral& q, const Corners& corners)
{
    q.setCorners(corners[0], corners[1], corners[2], corners[3]);
}

glm::mat4 homographyOf(const Corners& c)
{
    return kavel::xyHomographyToMat4(kavel::estimateHomography(c[0], c[1], c[2], c[3]));
}

// A matrix scaled so that its last element is 1.
glm::mat4 normalised(const glm::mat4& m)
{
    return m / m[3][3];
}

// The placements under test go into the holder's `frame`, measured against
// its canvases; its parametric placement stays in `placement`.
class PlacementsInAHolder : public placementtest::ParametricPlacementTest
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
};

// --- interpolation -------------------------------------------------------------------------------------

class PerspectiveInterpolation : public PlacementsInAHolder
{
protected:
    void SetUp() override
    {
        PlacementsInAHolder::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        interpolation = put<kavel::PerspectiveInterpolation2dPlacement>("PerspectiveInterpolation2dPlacement");
        ASSERT_NE(interpolation, nullptr);
        setCorners(interpolation->placement1.position, first);
        setCorners(interpolation->placement2.position, second);
    }

    Corners expectedAt(float t) const
    {
        Corners c;
        for (size_t i = 0; i < 4; ++i)
            c[i] = first[i] + (second[i] - first[i]) * t;
        return c;
    }

    kavel::PerspectiveInterpolation2dPlacement* interpolation = nullptr;
};

TEST_F(PerspectiveInterpolation, TheCornersGoLinearlyFromKeyToKeyAndBeyond)
{
    EXPECT_EQ(interpolation->position1.getValue(), 0.0);
    EXPECT_EQ(interpolation->position2.getValue(), 1.0);
    EXPECT_EQ(interpolation->currentPosition.getValue(), 0.5);
    struct Case
    {
        double position1, position2, current;
        float t;
    };
    const Case cases[] = {
        {0.0, 1.0, 0.5, 0.5f},   // half-way
        {0.0, 1.0, 1.5, 1.5f},   // half a step beyond the second key
        {0.0, 1.0, 0.0, 0.0f},   // the first key
        {0.0, 1.0, 1.0, 1.0f},   // the second key
        {0.2, 0.6, -0.2, -1.0f}, // a step before the first key
        {0.8, 0.4, 0.5, 0.75f},  // keys in falling order
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.current);
        interpolation->position1.setValue(c.position1, true);
        interpolation->position2.setValue(c.position2, true);
        interpolation->currentPosition.setValue(c.current, true);
        const glm::mat4 m = interpolation->getMatrix();
        EXPECT_LT(largestCornerDistance(interpolation->currentPlacement.position.getCorners(), expectedAt(c.t)), 1e-6f);
        EXPECT_TRUE(matricesNear(m, homographyOf(interpolation->currentPlacement.position.getCorners()), 0.0f));
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(glm::distance(mapPoint(m, unitCorners[i]), expectedAt(c.t)[i]), 0.0f, 1e-5f);
    }
}

TEST_F(PerspectiveInterpolation, AChangeInsideAKeyMarksItButTheUpdatesOwnWritesDoNot)
{
    const glm::mat4 before = interpolation->getMatrix();
    EXPECT_FALSE(interpolation->isDirty());
    interpolation->placement1.position.a.setPoint({0.0f, 0.0f}, true);
    EXPECT_TRUE(interpolation->isDirty());
    const glm::mat4 after = interpolation->getMatrix();
    EXPECT_FALSE(interpolation->isDirty());
    EXPECT_GT(placementtest::largestDifference(before, after), 1e-3f);
    EXPECT_EQ(interpolation->currentPlacement.position.a.getPoint(), (glm::vec2(0.0f) + second[0]) * 0.5f);

    interpolation->placement2.position.c.setPoint({1.0f, 1.0f}, true);
    EXPECT_TRUE(interpolation->isDirty());
    interpolation->getMatrix();
    EXPECT_FALSE(interpolation->isDirty());
    interpolation->currentPosition.setValue(0.25, true);
    EXPECT_TRUE(interpolation->isDirty());
    EXPECT_EQ(interpolation->getDeclarationOfVariable(&interpolation->currentPlacement)->readOnly, true);
}

TEST_F(PerspectiveInterpolation, FromAMatrixBothKeysTakeTheSameCorners)
{
    placement->rotation.setValue(0.4, true);
    placement->position.setPoint({0.6f, 0.4f}, true);
    const glm::mat4 m = placement->getMatrix();
    interpolation->setFromMatrix(m);
    Corners expected;
    for (size_t i = 0; i < 4; ++i)
        expected[i] = mapPoint(m, unitCorners[i]);
    EXPECT_LT(largestCornerDistance(interpolation->placement1.position.getCorners(), expected), 1e-6f);
    EXPECT_EQ(interpolation->placement1.position.getCorners(), interpolation->placement2.position.getCorners());
    interpolation->currentPosition.setValue(3.0, true);
    EXPECT_TRUE(matricesNear(interpolation->getMatrix(), m, 1e-5f));

    // Nothing to take over from another placement.
    interpolation->assignFromPlacement(*placement, glm::mat3(0.5f), false);
    EXPECT_LT(largestCornerDistance(interpolation->placement1.position.getCorners(), expected), 1e-6f);
}

TEST_F(PerspectiveInterpolation, KeysThatTellNoPositionsApartShowTheFirstKey)
{
    struct Case
    {
        const char* name;
        double position1, position2, current;
    };
    const Case cases[] = {
        {"equal keys", 0.3, 0.3, 0.5},
        {"equal keys at the current position", 0.3, 0.3, 0.3},
        {"a key that is not a number", nan, 1.0, 0.5},
        {"a current position that is not a number", 0.0, 1.0, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        interpolation->position1.setValue(c.position1, true);
        interpolation->position2.setValue(c.position2, true);
        interpolation->currentPosition.setValue(c.current, true);
        EXPECT_EQ(interpolation->getInterpolationFactor(), 0.0f);
        const glm::mat4 m = interpolation->getMatrix();
        EXPECT_TRUE(isFinite(m));
        EXPECT_EQ(interpolation->currentPlacement.position.getCorners(), first);
        EXPECT_TRUE(matricesNear(m, homographyOf(first), 0.0f));
    }
}

// --- remapping -----------------------------------------------------------------------------------------

class PerspectiveRemapping : public PlacementsInAHolder
{
protected:
    void SetUp() override
    {
        PlacementsInAHolder::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        remapping = put<kavel::PerspectiveRemapping2dPlacement>("PerspectiveRemapping2dPlacement");
        ASSERT_NE(remapping, nullptr);
    }

    kavel::PerspectiveRemapping2dPlacement* remapping = nullptr;
};

TEST_F(PerspectiveRemapping, SwitchedOffOrWithEqualQuadrilateralsItIsTheIdentity)
{
    EXPECT_TRUE(remapping->enable.getValue());
    EXPECT_TRUE(remapping->isTransactionUnit());
    EXPECT_FALSE(remapping->isVariableVisible(&remapping->anchor));
    EXPECT_TRUE(remapping->isVariableVisible(&remapping->output));
    EXPECT_TRUE(matricesNear(remapping->getMatrix(), glm::mat4(1.0f), 0.0f));

    struct Case
    {
        const char* name;
        bool enable;
        Corners input, output;
    };
    const Case cases[] = {
        {"switched off", false, first, second},
        {"switched off, degenerate",
         false,
         {glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f)},
         first},
        {"equal quadrilaterals", true, first, first},
        {"equal default quadrilaterals", true, unitCorners, unitCorners},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        remapping->enable.setValue(c.enable, true);
        setCorners(remapping->input, c.input);
        setCorners(remapping->output, c.output);
        EXPECT_TRUE(matricesNear(normalised(remapping->getMatrix()), glm::mat4(1.0f), 1e-5f));
    }

    // Switched on with different quadrilaterals: input onto output.
    remapping->enable.setValue(true, true);
    setCorners(remapping->input, first);
    setCorners(remapping->output, second);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(glm::distance(mapPoint(remapping->getMatrix(), first[i]), second[i]), 0.0f, 1e-5f);
}

TEST_F(PerspectiveRemapping, FromAMatrixItReproducesThatMatrix)
{
    const glm::mat3 h(glm::vec3(0.8f, 0.1f, 0.2f), glm::vec3(-0.15f, 0.9f, -0.1f), glm::vec3(0.1f, 0.05f, 1.0f));
    const glm::mat4 m = kavel::xyHomographyToMat4(h);
    setCorners(remapping->input, first);
    remapping->setFromMatrix(m);
    EXPECT_EQ(remapping->input.getCorners(), unitCorners);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(glm::distance(remapping->output.getCorners()[i], kavel::applyHomography(h, unitCorners[i])), 0.0f,
                    1e-6f);
    EXPECT_TRUE(matricesNear(normalised(remapping->getMatrix()), m, 1e-5f));
}

TEST_F(PerspectiveRemapping, TheFitRunsOnlyAfterTheQuadrilateralsOrTheSwitchChanged)
{
    remapping->getMatrix();
    EXPECT_EQ(remapping->getNumberOfFits(), 0) << "the identity needs no fit";
    setCorners(remapping->output, second);
    remapping->getMatrix();
    remapping->getMatrix();
    EXPECT_EQ(remapping->getNumberOfFits(), 1);

    // Rebuilt for another member or another canvas, the cached fit serves.
    const glm::mat4 fitted = remapping->getMatrix();
    remapping->anchor.setPoint({0.1f, 0.2f}, true);
    setCanvases({640.0f, 480.0f}, {640.0f, 480.0f});
    EXPECT_TRUE(matricesNear(remapping->getMatrix(), fitted, 0.0f));
    EXPECT_EQ(remapping->getNumberOfFits(), 1);

    remapping->input.b.setPoint({0.9f, 0.1f}, true);
    remapping->getMatrix();
    EXPECT_EQ(remapping->getNumberOfFits(), 2);
    remapping->enable.setValue(false, true);
    EXPECT_TRUE(matricesNear(remapping->getMatrix(), glm::mat4(1.0f), 0.0f));
    EXPECT_EQ(remapping->getNumberOfFits(), 2);
    remapping->enable.setValue(true, true);
    remapping->getMatrix();
    EXPECT_EQ(remapping->getNumberOfFits(), 3);
}

TEST_F(PerspectiveRemapping, TheResetsActInAnAssignmentInALoadAndFiredAlone)
{
    const auto prepare = [&] {
        setCorners(remapping->input, first);
        setCorners(remapping->output, second);
    };
    struct Case
    {
        const char* name;
        int how; // 0 alone, 1 inside an assignment, 2 through a load
    };
    const Case cases[] = {{"fired alone", 0}, {"inside an assignment", 1}, {"loaded", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto fire = [&](qix::Trigger& trigger, const char* name) {
            if (c.how == 0)
                trigger.trigger();
            else if (c.how == 1)
            {
                const qix::ScopedAssignment assignment(*remapping);
                trigger.trigger();
            }
            else
                EXPECT_TRUE(layerplugintest::loadText(*remapping, "{" + juce::String(name) + " = "
                                                                      + juce::String(trigger.getCount() + 1) + "}"));
        };
        prepare();
        fire(remapping->resetOutput, "resetOutput");
        EXPECT_EQ(remapping->output.getCorners(), first);
        EXPECT_EQ(remapping->input.getCorners(), first);
        EXPECT_TRUE(matricesNear(normalised(remapping->getMatrix()), glm::mat4(1.0f), 1e-5f));

        prepare();
        fire(remapping->resetInput, "resetInput");
        EXPECT_EQ(remapping->input.getCorners(), unitCorners);
        EXPECT_EQ(remapping->output.getCorners(), second);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(glm::distance(mapPoint(remapping->getMatrix(), unitCorners[i]), second[i]), 0.0f, 1e-5f);
    }

    // A stored output loaded after the trigger wins over the copy.
    prepare();
    EXPECT_TRUE(layerplugintest::loadText(*remapping, "{resetOutput = 99, output = {a = {x=0.25, y=0.5}}}"));
    EXPECT_EQ(remapping->output.a.getPoint(), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(remapping->output.c.getPoint(), first[2]);
}

// A remapping placement as the root of a document space with a history.
class RemappingEditingModules : public qix::Library
{
public:
    RemappingEditingModules()
    {
        addSubLibrary(graphics::createGraphicsLibrary());
        addSubLibrary(kavel::createKavelSDKLibrary());
        addSubLibrary(kavel::createLayerPlacementLibrary());
    }
    juce::String getName() const override { return "RemappingEditing"; }
};

class PerspectiveRemappingEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new RemappingEditingModules(); }
    qix::Object* createRootObject() override
    {
        remapping = make<kavel::PerspectiveRemapping2dPlacement>("PerspectiveRemapping2dPlacement");
        setCorners(remapping->input, first);
        setCorners(remapping->output, second);
        return remapping;
    }

    void fire(qix::Trigger& trigger, const char* name)
    {
        qix::ScopedTransaction transaction(name, &trigger);
        trigger.trigger();
    }

    kavel::PerspectiveRemapping2dPlacement* remapping = nullptr;
};

TEST_F(PerspectiveRemappingEditing, AResetFiredAloneIsOneStepThatUndoes)
{
    const int steps = numSteps();
    fire(remapping->resetOutput, "Reset output");
    EXPECT_EQ(remapping->output.getCorners(), first);
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Reset output");

    fire(remapping->resetInput, "Reset input");
    EXPECT_EQ(remapping->input.getCorners(), unitCorners);
    EXPECT_EQ(numSteps(), steps + 2);

    // Each step brings back the corners and the trigger as they were.
    history->undo();
    EXPECT_EQ(remapping->input.getCorners(), first);
    EXPECT_EQ(remapping->output.getCorners(), first);
    history->undo();
    EXPECT_EQ(remapping->input.getCorners(), first);
    EXPECT_EQ(remapping->output.getCorners(), second);
    EXPECT_EQ(remapping->resetOutput.getCount(), 0u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(glm::distance(mapPoint(remapping->getMatrix(), first[i]), second[i]), 0.0f, 1e-5f);

    history->redo();
    EXPECT_EQ(remapping->output.getCorners(), first);
    EXPECT_EQ(remapping->input.getCorners(), first);
}

TEST_F(PerspectiveRemapping, FromAnotherPlacementTheOutputIsMappedAndTheInputCopied)
{
    const glm::mat3 k(glm::vec3(0.5f, 0.0f, 0.0f), glm::vec3(0.0f, 2.0f, 0.0f), glm::vec3(0.25f, -0.1f, 1.0f));
    Corners mapped;
    for (size_t i = 0; i < 4; ++i)
        mapped[i] = kavel::applyHomography(k, second[i]);

    const auto other =
        layerplugintest::makeByName<kavel::PerspectiveRemapping2dPlacement>("PerspectiveRemapping2dPlacement");
    ASSERT_NE(other.get(), nullptr);
    setCorners(other->input, first);
    setCorners(other->output, second);
    remapping->assignFromPlacement(*other, k, false);
    EXPECT_EQ(remapping->input.getCorners(), first);
    EXPECT_LT(largestCornerDistance(remapping->output.getCorners(), mapped), 1e-6f);

    // From itself: the output is mapped, the input stays.
    remapping->assignFromPlacement(*remapping, glm::mat3(1.0f), false);
    EXPECT_EQ(remapping->input.getCorners(), first);

    // From a perspective placement: the input goes back to the unit square,
    // the output takes that placement's corners, mapped.
    const auto perspective = layerplugintest::makeByName<kavel::Perspective2dPlacement>("Perspective2dPlacement");
    ASSERT_NE(perspective.get(), nullptr);
    setCorners(perspective->position, second);
    remapping->assignFromPlacement(*perspective, k, false);
    EXPECT_EQ(remapping->input.getCorners(), unitCorners);
    EXPECT_LT(largestCornerDistance(remapping->output.getCorners(), mapped), 1e-6f);

    // With snap, on whole pixels of this canvas (200 × 100).
    remapping->assignFromPlacement(*other, k, true);
    for (const glm::vec2& corner : remapping->output.getCorners())
    {
        EXPECT_NEAR(corner.x * 200.0f, std::round(corner.x * 200.0f), 1e-3f);
        EXPECT_NEAR(corner.y * 100.0f, std::round(corner.y * 100.0f), 1e-3f);
    }
}

TEST_F(PerspectiveRemapping, TheHelpersDrawTheEdgesAndDiagonalsOfTheQuadrilateralInUse)
{
    const Corners in = {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f), glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f)};
    const Corners out = {glm::vec2(0.1f, 0.2f), glm::vec2(0.9f, 0.1f), glm::vec2(0.8f, 0.7f), glm::vec2(0.3f, 0.9f)};
    setCorners(remapping->input, in);
    setCorners(remapping->output, out);
    const auto linesOf = [](const Corners& q) {
        const auto point = [&](size_t i) { return typetest::RecordingRenderer::point(glm::vec3(q[i], 0.0f)); };
        juce::StringArray lines;
        lines.add("begin 1 1 1 1");
        for (const auto& [from, to] : {std::pair{1, 0}, {2, 1}, {3, 2}, {0, 3}, {2, 0}, {1, 3}})
            lines.add("line " + point(static_cast<size_t>(from)) + " " + point(static_cast<size_t>(to)));
        lines.add("end");
        return lines;
    };
    {
        typetest::RecordingRenderer renderer;
        remapping->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls, linesOf(out));
    }
    {
        typetest::RecordingRenderer renderer;
        remapping->enable.setValue(false, true);
        remapping->renderBuiltinHelpers(renderer, true);
        EXPECT_EQ(renderer.calls, linesOf(in));
    }
    {
        typetest::RecordingRenderer renderer;
        remapping->renderBuiltinHelpers(renderer, false);
        EXPECT_TRUE(renderer.calls.isEmpty());
    }
}

// --- polar coordinates ---------------------------------------------------------------------------------

class PolarCoordinates : public PlacementsInAHolder
{
protected:
    void SetUp() override
    {
        PlacementsInAHolder::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        polar = put<kavel::PolarCoordinates2dPlacement>("PolarCoordinates2dPlacement");
        ASSERT_NE(polar, nullptr);
    }

    void setAspect(float ratio)
    {
        const glm::vec2 resolution =
            ratio >= 1.0f ? glm::vec2(100.0f * ratio, 100.0f) : glm::vec2(100.0f, 100.0f / ratio);
        setCanvases(resolution, resolution);
    }

    kavel::PolarCoordinates2dPlacement* polar = nullptr;
};

TEST_F(PolarCoordinates, TheAnchorGoesToTheOffsetMeasuredInUnitsOfTheShorterSide)
{
    EXPECT_EQ(polar->scale.getVector(), glm::vec2(1.0f));
    EXPECT_EQ(polar->scale.getClass(), qix::findClass("Size2d(Percentage)"));
    // Distance 0: the content's centre at the canvas origin, unscaled.
    EXPECT_NEAR(glm::length(mapPoint(polar->getMatrix(), {0.5f, 0.5f})), 0.0f, 1e-7f);
    EXPECT_NEAR(glm::distance(mapPoint(polar->getMatrix(), {1.0f, 1.0f}), glm::vec2(0.5f)), 0.0f, 1e-7f);

    struct Case
    {
        float aspect, angle, distance;
        glm::vec2 offset;
    };
    const Case cases[] = {
        {2.0f, 0.0f, 0.2f, {0.1f, 0.0f}},   {2.0f, pi / 2, 0.2f, {0.0f, 0.2f}}, {0.5f, 0.0f, 0.2f, {0.2f, 0.0f}},
        {0.5f, pi / 2, 0.2f, {0.0f, 0.1f}}, {1.0f, pi, 0.3f, {-0.3f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.aspect) + " " + juce::String(c.angle));
        setAspect(c.aspect);
        polar->angle.setValue(c.angle, true);
        polar->distance.setValue(c.distance, true);
        polar->scale.setSize(0.5, 0.25, true);
        const glm::mat4 m = polar->getMatrix();
        EXPECT_NEAR(glm::distance(mapPoint(m, polar->anchor.getPoint()), c.offset), 0.0f, 1e-6f);
        // Scaled about the anchor, not turned.
        EXPECT_NEAR(glm::distance(mapPoint(m, {1.0f, 0.5f}), c.offset + glm::vec2(0.25f, 0.0f)), 0.0f, 1e-6f);
        EXPECT_NEAR(glm::distance(mapPoint(m, {0.5f, 1.0f}), c.offset + glm::vec2(0.0f, 0.125f)), 0.0f, 1e-6f);
    }
}

TEST_F(PolarCoordinates, FromItsOwnMatrixItGivesBackAngleDistanceAndScaleOnAnyCanvas)
{
    struct Case
    {
        float aspect, angle, distance;
        glm::vec2 scale, anchor;
    };
    const Case cases[] = {
        {1.0f, 0.7853982f, 0.2f, {1.0f, 1.0f}, {0.5f, 0.5f}},
        {1.0f, -2.5f, 0.35f, {0.5f, 0.8f}, {0.2f, 0.7f}},
        {1.0f, 3.0f, 0.1f, {2.0f, 0.3f}, {0.5f, 0.5f}},
        // Off the square canvas the offset is measured back in units of the
        // shorter side.
        {2.0f, 0.7853982f, 0.2f, {1.0f, 1.0f}, {0.5f, 0.5f}},
        {2.0f, -2.5f, 0.35f, {0.5f, 0.8f}, {0.2f, 0.7f}},
        {0.5f, 2.0f, 0.3f, {0.6f, 1.5f}, {0.5f, 0.5f}},
        {0.5f, -0.4f, 0.25f, {1.0f, 1.0f}, {0.9f, 0.1f}},
    };
    const auto copy = layerplugintest::makeByName<kavel::PolarCoordinates2dPlacement>("PolarCoordinates2dPlacement");
    ASSERT_NE(copy.get(), nullptr);
    holder->extractor.set(copy.get(), true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.aspect) + " " + juce::String(c.angle));
        setAspect(c.aspect);
        polar->angle.setValue(c.angle, true);
        polar->distance.setValue(c.distance, true);
        polar->scale.setSize(c.scale.x, c.scale.y, true);
        polar->anchor.setPoint(c.anchor, true);
        copy->anchor.setPoint(c.anchor, true);
        copy->setFromMatrix(polar->getMatrix());
        EXPECT_NEAR(copy->angle.getValue(), c.angle, 1e-5);
        EXPECT_NEAR(copy->distance.getValue(), c.distance, 1e-6);
        EXPECT_NEAR(glm::distance(copy->scale.getVector(), c.scale), 0.0f, 1e-6f);
        EXPECT_TRUE(matricesNear(copy->getMatrix(), polar->getMatrix(), 1e-6f));
    }
}

TEST_F(PolarCoordinates, AMatrixThatDoesNotDecomposeLeavesItAtRestAsTheParametricPlacement)
{
    polar->angle.setValue(1.0, true);
    polar->distance.setValue(0.3, true);
    for (const glm::mat4& m :
         {glm::mat4(0.0f), glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(2.0f, 0.0f, 0.0f, 0.0f),
                                     glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(0.3f, 0.2f, 0.0f, 1.0f))})
    {
        polar->setFromMatrix(m);
        placement->setFromMatrix(m);
        EXPECT_EQ(polar->distance.getValue(), 0.0);
        EXPECT_EQ(polar->angle.getValue(), 0.0);
        EXPECT_EQ(polar->scale.getVector(), glm::vec2(0.0f));
        EXPECT_EQ(placement->position.getPoint(), glm::vec2(0.0f));
        EXPECT_TRUE(isFinite(polar->getMatrix()));
    }
    // The assignment from another placement takes nothing over.
    polar->distance.setValue(0.3, true);
    polar->assignFromPlacement(*placement, glm::mat3(1.0f), true);
    EXPECT_EQ(polar->distance.getValue(), 0.3);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
