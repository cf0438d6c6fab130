// The "2D Transform" modifier drawn: a coordinate probe (each texel's colour
// is its own texture coordinate, read without filtering into a float
// target) shows where every output pixel read its input.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Type/VectorMath.h>

#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int probeSide = 16;

// The probe's texels, row by row from the bottom: each holds the texture
// coordinate a lookup reaches it by, the centre of its cell of the unit
// square, whose y runs downwards as the placements' does.
std::vector<glm::vec4> probeTexels()
{
    std::vector<glm::vec4> texels;
    for (int j = 0; j < probeSide; ++j)
        for (int i = 0; i < probeSide; ++i)
            texels.emplace_back((i + 0.5f) / probeSide, 1.0f - (j + 0.5f) / probeSide, 0.0f, 1.0f);
    return texels;
}

class Transform2dDrawing : public modifiertest::ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        probe = std::make_unique<modifiertest::FloatColourTexture>(gpu(), probeTexels(), probeSide);
        probe->texture.sampler.samplingParameters.setFilters(false, false);
        canvas.resolution = {static_cast<float>(probeSide), static_cast<float>(probeSide)};
        modifier = append<kavel::Transform2dLayerModifier>(modifiers, "Transform2dLayerModifier");
        ASSERT_NE(modifier, nullptr);
    }

    void TearDown() override
    {
        modifiers.clear(false);
        probe.reset();
        ModifierDrawing::TearDown();
    }

    // The probe through the stack, drawn at its own size; none drawn when
    // the stack yields none.
    std::vector<glm::vec4> drawProbe()
    {
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas});
        if (result == nullptr)
            return {};
        return renderTexture(result, probeSide, probeSide);
    }

    // Each output pixel's own texture coordinate: the probe drawn alone.
    std::vector<glm::vec4> ownCoordinates() { return renderTexture(&probe->texture, probeSide, probeSide); }

    // Whether each pixel shows the probe texel that holds the coordinate
    // the matrix's inverse takes its own coordinate to (repeated outside
    // the unit square); pixels whose read point lies on a texel edge are
    // left out. At least `minimum` pixels are compared.
    static ::testing::AssertionResult readsThroughInverse(const std::vector<glm::vec4>& seen,
                                                          const std::vector<glm::vec4>& own, const glm::mat4& matrix,
                                                          int minimum)
    {
        if (seen.size() != own.size() || seen.empty())
            return ::testing::AssertionFailure() << seen.size() << " pixels";
        const glm::mat4 inverse = glm::inverse(matrix);
        int compared = 0;
        for (size_t k = 0; k < seen.size(); ++k)
        {
            const glm::vec2 q = kavel::transformPoint2dProjective(inverse, glm::vec2(own[k]));
            const glm::vec2 cell = (q - glm::floor(q)) * static_cast<float>(probeSide);
            const glm::vec2 edge = glm::abs(cell - glm::round(cell));
            if (edge.x < 1e-3f || edge.y < 1e-3f)
                continue;
            const glm::vec2 expected = (glm::floor(cell) + 0.5f) / static_cast<float>(probeSide);
            ++compared;
            for (int c = 0; c < 2; ++c)
                if (std::isnan(seen[k][c]) || std::abs(seen[k][c] - expected[c]) > 1e-5f)
                    return ::testing::AssertionFailure()
                           << "pixel " << k << " at (" << own[k].x << ", " << own[k].y << ") read (" << seen[k].x
                           << ", " << seen[k].y << ") instead of (" << expected.x << ", " << expected.y << ")";
        }
        if (compared < minimum)
            return ::testing::AssertionFailure() << "only " << compared << " pixels compared";
        return ::testing::AssertionSuccess();
    }

    kavel::Parametric2dPlacement* placement()
    {
        return dynamic_cast<kavel::Parametric2dPlacement*>(modifier->frame.get());
    }

    std::unique_ptr<modifiertest::FloatColourTexture> probe;
    kavel::SimpleCanvas canvas;
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::Transform2dLayerModifier* modifier = nullptr;
};

TEST_F(Transform2dDrawing, AnIdentityPlacementLeavesTheInputUnchanged)
{
    ASSERT_NE(placement(), nullptr);
    EXPECT_TRUE(kavel::isIdentityMatrix(placement()->getMatrix()));
    const std::vector<glm::vec4> own = ownCoordinates();
    const std::vector<glm::vec4> seen = drawProbe();
    ASSERT_EQ(seen.size(), own.size());
    for (size_t k = 0; k < own.size(); ++k)
        EXPECT_EQ(seen[k], own[k]) << "pixel " << k;
}

TEST_F(Transform2dDrawing, ATurnedScaledMovedFrameReadsTheInputThroughTheInverseOfItsMatrix)
{
    kavel::Parametric2dPlacement* frame = placement();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *frame, "{position = {x=0.4, y=0.6}, rotation = 0.7, scale = => 'ScaleFactorPlacement2dScale "
                "{scaleFactor = {width=0.8, height=0.5, linked=False}}}"));
    const glm::mat4 matrix = frame->getMatrix();
    EXPECT_FALSE(kavel::isIdentityMatrix(matrix));
    const std::vector<glm::vec4> own = ownCoordinates();
    EXPECT_TRUE(readsThroughInverse(drawProbe(), own, matrix, probeSide * probeSide / 2));
}

TEST_F(Transform2dDrawing, ChangingTheFrameAfterADrawMovesThePictureAtTheNextDraw)
{
    kavel::Parametric2dPlacement* frame = placement();
    ASSERT_NE(frame, nullptr);
    const std::vector<glm::vec4> own = ownCoordinates();
    ASSERT_TRUE(readsThroughInverse(drawProbe(), own, frame->getMatrix(), probeSide * probeSide / 2));
    frame->position.setPoint({0.25f, 0.5f}, true);
    frame->rotation.setValue(0.3, true);
    const glm::mat4 moved = frame->getMatrix();
    EXPECT_FALSE(kavel::isIdentityMatrix(moved));
    EXPECT_TRUE(readsThroughInverse(drawProbe(), own, moved, probeSide * probeSide / 2));
}

TEST_F(Transform2dDrawing, WithoutFrameItAnswersNoneAndEndsTheStack)
{
    modifier->frame.set(nullptr, false);
    kavel::LayerTexture input{&probe->texture, nullptr, &canvas};
    EXPECT_EQ(modifier->getTransform(input), nullptr);
    EXPECT_EQ(modifier->modify(input), nullptr);
    EXPECT_EQ(kavel::applyLayerModifiers(modifiers, input), nullptr);
    // Without input texture there is nothing either.
    modifier->frame.set(new kavel::Parametric2dPlacement(), false);
    EXPECT_EQ(modifier->modify({nullptr, nullptr, &canvas}), nullptr);
}

TEST_F(Transform2dDrawing, AFrameScaledToNothingDrawsWithoutNaN)
{
    kavel::Parametric2dPlacement* frame = placement();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *frame, "{scale = => 'ScaleFactorPlacement2dScale {scaleFactor = {width=0.0, height=0.0, linked=False}}}"));
    const std::vector<glm::vec4> seen = drawProbe();
    ASSERT_EQ(seen.size(), static_cast<size_t>(probeSide * probeSide));
    for (size_t k = 0; k < seen.size(); ++k)
        for (int c = 0; c < 4; ++c)
            ASSERT_FALSE(std::isnan(seen[k][c])) << "pixel " << k;
    // What it shows: the same texel everywhere (recorded for the note).
    for (size_t k = 1; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], seen[0]) << "pixel " << k;
    std::cout << "scale (0, 0) shows (" << seen[0].x << ", " << seen[0].y << ", " << seen[0].z << ", " << seen[0].w
              << ")\n";
}

TEST_F(Transform2dDrawing, WithoutPlacementItIsHitOnTheUnitSquareAndBoxedByIt)
{
    modifier->frame.set(nullptr, false);
    struct Case
    {
        glm::vec3 start;
        bool hit;
    };
    const Case cases[] = {{{0.3f, 0.7f, 5.0f}, true},
                          {{1.2f, 0.5f, 5.0f}, false},
                          {{0.0f, 1.0f, -2.0f}, true},
                          {{-0.01f, 0.5f, 1.0f}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start.x);
        glm::vec3 out(9.0f);
        // The direction plays no part: a slanted ray is taken along z.
        EXPECT_EQ(modifier->rayHitTest({c.start, c.start + glm::vec3(0.5f, -0.25f, -1.0f)}, out), c.hit);
        EXPECT_EQ(out, c.hit ? glm::vec3(c.start.x, c.start.y, 0.0f) : glm::vec3(9.0f));
    }
    const kavel::BoundingBox box = modifier->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(0.0f));
    EXPECT_EQ(box.max, glm::vec3(1.0f));
    EXPECT_EQ(modifier->getPickedObject(), modifier);
}

TEST_F(Transform2dDrawing, WithAPlacementTheHitAndTheBoxFollowItsMatrix)
{
    kavel::Parametric2dPlacement* frame = placement();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *frame, "{position = {x=0.6, y=0.4}, rotation = 0.5, scale = => 'ScaleFactorPlacement2dScale "
                "{scaleFactor = {width=0.5, height=0.25, linked=False}}}"));
    const glm::mat4 matrix = frame->getMatrix();
    // The box of the eight corners of the unit box, placed.
    kavel::BoundingBox expected;
    for (int k = 0; k < 8; ++k)
    {
        const glm::vec3 corner(k & 1, (k >> 1) & 1, (k >> 2) & 1);
        const glm::vec3 placed = kavel::transformPointProjective(matrix, corner);
        expected.min = glm::min(expected.min, placed);
        expected.max = glm::max(expected.max, placed);
    }
    const kavel::BoundingBox box = modifier->getBoundingBox();
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(box.min[c], expected.min[c], 1e-5f) << c;
        EXPECT_NEAR(box.max[c], expected.max[c], 1e-5f) << c;
    }
    // The placed point (0.3, 0.7) of the unit square is hit there.
    const glm::vec3 placed = kavel::transformPointProjective(matrix, {0.3f, 0.7f, 0.0f});
    glm::vec3 out(0.0f);
    ASSERT_TRUE(modifier->rayHitTest({placed, placed + glm::vec3(0.0f, 0.0f, 1.0f)}, out));
    EXPECT_NEAR(out.x, 0.3f, 1e-5f);
    EXPECT_NEAR(out.y, 0.7f, 1e-5f);
    EXPECT_EQ(out.z, 0.0f);
    const glm::vec3 outside = kavel::transformPointProjective(matrix, {1.2f, 0.5f, 0.0f});
    EXPECT_FALSE(modifier->rayHitTest({outside, outside + glm::vec3(0.0f, 0.0f, 1.0f)}, out));
}

// The demo's turned layer: an image layer of a PNG file with the modifier
// in its renderer's stack.
TEST_F(Transform2dDrawing, InARenderersStackAFrameTurnedHalfRoundShowsTheImageTurnedHalfRound)
{
    compo->processor.resolution.width.setValue(2 * side);
    compo->processor.resolution.height.setValue(side);
    juce::Image picture(juce::Image::ARGB, side, side, true);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixelAt(x, y,
                               juce::Colour(static_cast<uint8_t>(4 * x), static_cast<uint8_t>(4 * y),
                                            static_cast<uint8_t>(x < side / 2 ? 40 : 200), static_cast<uint8_t>(255)));
    ASSERT_NE(showPngFile(picture), nullptr);
    auto* turned = append<kavel::Transform2dLayerModifier>(single->modifiers, "Transform2dLayerModifier", true);
    ASSERT_NE(turned, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *turned, "{frame = => 'Parametric2dPlacement {rotation = 3.141592653589793, scale = => "
                 "'SizePlacement2dScale {size = {width=1.0, height=1.0, linked=False}}}}"));

    const std::vector<layertest::Rgba> pixels = renderLayer();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    int mismatches = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const juce::Colour source = picture.getPixelAt(side - 1 - x, side - 1 - y);
            const layertest::Rgba expected{source.getRed(), source.getGreen(), source.getBlue(), 255};
            const layertest::Rgba seen = at(pixels, x, y);
            for (size_t k = 0; k < 4; ++k)
                if (std::abs(seen[k] - expected[k]) > 1 && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << " is " << seen[k]
                                  << " instead of " << expected[k];
        }
    EXPECT_EQ(mismatches, 0);

    // Without frame the renderer's stack yields none: nothing is drawn.
    turned->frame.set(nullptr, true);
    EXPECT_TRUE(allPixelsNear(renderLayer(), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}

// In a generator's stack, a modifier that yields none leaves the
// generator's own picture.
TEST_F(Transform2dDrawing, WithoutFrameInAGeneratorsStackTheGeneratorShowsItsOwnPicture)
{
    auto* empty = append<kavel::Transform2dLayerModifier>(generator->modifiers, "Transform2dLayerModifier", true);
    ASSERT_NE(empty, nullptr);
    empty->frame.set(nullptr, true);
    EXPECT_TRUE(allPixelsNear(renderLayer(), {255, 0, 0, 255}, 1));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
