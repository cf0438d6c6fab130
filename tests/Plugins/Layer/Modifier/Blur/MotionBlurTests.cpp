// The motion blur: its members as its class declares them, the order in
// which it hands a mask visitor on, and its accumulation drawn on the test
// bed into float targets, frame by frame, against the feedback and overlay on
// the CPU; in a layer's stack it takes its frame numbers from the layer tree.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Modifier/Utility/UtilityTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/MotionBlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Layer/Canvas.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using utilitytest::CallTestModifier;

class MotionBlurMembers : public layerplugintest::LayerPluginTest
{
};

TEST_F(MotionBlurMembers, ItDeclaresItsMembersAndANewOneBlendsAsNormalUntilItsClassMakesIt)
{
    const sdktest::MemberRow rows[] = {{"modifiers", "OwnedVector(LayerModifier)"},
                                       {"quality", "RenderingQuality"},
                                       {"blendingMode", "BlendingMode"},
                                       {"sourceLevel", "Percentage"},
                                       {"feedbackLevel", "Percentage"},
                                       {"skipFrames", "PositiveInteger"}};
    qix::Class* c = qix::findClass("MotionBlurLayerModifier");
    ASSERT_NE(c, nullptr);
    sdktest::expectMemberRows(c, rows, c->getBaseClass()->getNumVariables());
    const sdktest::MemberAttributeRow attributes[] = {
        {"MotionBlurLayerModifier", "quality", "advanced", "True"},
        {"MotionBlurLayerModifier", "blendingMode", "default", "\"screen\""},
        {"MotionBlurLayerModifier", "sourceLevel", "default", "1.0"},
        {"MotionBlurLayerModifier", "feedbackLevel", "default", "0.8"},
        {"MotionBlurLayerModifier", "skipFrames", "default", "0"}};
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {{"MotionBlurMaskTexture", "baseLookupCost", "0.3"}};
    sdktest::expectClassAttributes(classAttributes);

    kavel::MotionBlurLayerModifier constructed;
    EXPECT_EQ(constructed.blendingMode.getValue(), kavel::BlendingMode::normal);
    const auto made = layerplugintest::makeByName<kavel::MotionBlurLayerModifier>("MotionBlurLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->blendingMode.getValue(), kavel::BlendingMode::screen);
    EXPECT_DOUBLE_EQ(made->feedbackLevel.getValue(), 0.8);
    EXPECT_EQ(made->skipFrames.getValue(), 0);
}

TEST_F(MotionBlurMembers, AMaskVisitorReachesItsMasksThenItThenEachFeedbackModifier)
{
    const auto blur = layerplugintest::makeByName<kavel::MotionBlurLayerModifier>("MotionBlurLayerModifier");
    ASSERT_NE(blur.get(), nullptr);
    const auto mask = [](qix::OwnedVector<kavel::Mask>& masks) {
        const auto made = layerplugintest::makeByName<kavel::Mask>("LinearMask");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() != nullptr)
            masks.append(made.get(), false);
        return made.get();
    };
    const auto feedback = [&](const char* className) {
        const auto made = layerplugintest::makeByName<kavel::LayerModifier>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() != nullptr)
            blur->modifiers.append(made.get(), false);
        return made.get();
    };
    kavel::Mask* first = mask(blur->masks);
    kavel::Mask* second = mask(blur->masks);
    kavel::LayerModifier* moved = feedback("Transform2dLayerModifier");
    kavel::LayerModifier* inverted = feedback("InvertLayerModifier");
    ASSERT_NE(inverted, nullptr);
    kavel::Mask* ownOfInverted = mask(inverted->masks);

    layertest::RecordingHelpersHost visitor;
    blur->acceptMaskVisitor(visitor);
    const std::vector<const qix::Object*> expected{first, second, blur.get(), moved, ownOfInverted, inverted};
    EXPECT_EQ(visitor.added, expected);
}

class MotionBlurDrawing : public utilitytest::UtilityDrawing
{
protected:
    void SetUp() override
    {
        UtilityDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        blur = layerplugintest::makeByName<kavel::MotionBlurLayerModifier>("MotionBlurLayerModifier");
        ASSERT_NE(blur.get(), nullptr);
        blur->blendingMode.setValue(kavel::BlendingMode::normal);
        blur->quality.automatic.setValue(false, false);
        blur->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        blur->quality.samplingParameters.setFilters(false, false);
        blur->quality.samplingParameters.anisotropy.setValue(1, false);
        blur->autoPreRasterize.setValue(false, false);
        ASSERT_TRUE(blur->onPreload());
        canvas.resolution = {static_cast<float>(width), 1.0f};
    }

    void TearDown() override
    {
        blur->onUnload();
        blur = nullptr;
        UtilityDrawing::TearDown();
    }

    // An opaque texel moving one step right each frame, on transparent black.
    static std::vector<glm::vec4> movingPixel(int frame)
    {
        std::vector<glm::vec4> picture(width, glm::vec4(0.0f));
        picture[static_cast<size_t>(frame % width)] = {0.8f, 0.4f, 0.2f, 1.0f};
        return picture;
    }

    // One frame: the moving picture through the blur, drawn back.
    std::vector<glm::vec4> frame(int n, kavel::Texture** handedOut = nullptr)
    {
        modifiertest::FloatColourTexture input(gpu(), movingPixel(n));
        input.texture.sampler.samplingParameters.setFilters(false, false);
        kavel::Texture* out = kavel::LayerModifier::callModify(*blur, {&input.texture, nullptr, &canvas});
        if (handedOut != nullptr)
            *handedOut = out;
        return out != nullptr ? renderTexture(out, width) : std::vector<glm::vec4>();
    }

    // The accumulation on the CPU, premultiplied: the previous one faded,
    // the source drawn over it by "normal".
    static std::vector<glm::vec4> accumulate(const std::vector<glm::vec4>& previous,
                                             const std::vector<glm::vec4>& source, float feedback, float level)
    {
        std::vector<glm::vec4> out;
        for (size_t i = 0; i < source.size(); ++i)
        {
            const glm::vec4 back = previous.empty() ? glm::vec4(0.0f) : previous[i] * feedback;
            const glm::vec4 top = glm::vec4(glm::vec3(source[i]) * source[i].a, source[i].a) * level;
            out.push_back(top + back * (1.0f - top.a));
        }
        return out;
    }

    // The CPU's overlay of the accumulation (premultiplied) over the input
    // (straight) by "normal", each faded to its level, as a draw writes it.
    static std::vector<glm::vec4> overlaid(const std::vector<glm::vec4>& accumulation,
                                           const std::vector<glm::vec4>& input, float inputLevel, float modifiedLevel)
    {
        std::vector<glm::vec4> out;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const glm::vec4 under = glm::vec4(glm::vec3(input[i]) * input[i].a, input[i].a) * inputLevel;
            const glm::vec4 over = accumulation[i] * modifiedLevel;
            out.push_back(over + under * (1.0f - over.a));
        }
        return out;
    }

    // The picture moved `texels` to the right, transparent where nothing
    // comes in.
    static std::vector<glm::vec4> shifted(const std::vector<glm::vec4>& picture, int texels)
    {
        std::vector<glm::vec4> out(picture.size(), glm::vec4(0.0f));
        for (size_t i = static_cast<size_t>(texels); i < picture.size(); ++i)
            out[i] = picture[i - static_cast<size_t>(texels)];
        return out;
    }

    static constexpr int width = 8;
    qix::Ref<kavel::MotionBlurLayerModifier> blur;
    kavel::SimpleCanvas canvas;
};

TEST_F(MotionBlurDrawing, AtFullIntensityItShowsTheAccumulatedTrail)
{
    for (const float feedback : {0.0f, 0.5f, 0.8f})
    {
        SCOPED_TRACE(feedback);
        blur->onDeactivate();
        blur->feedbackLevel.setValue(feedback, false);
        std::vector<glm::vec4> accumulation;
        for (int n = 0; n < 4; ++n)
        {
            accumulation = accumulate(accumulation, movingPixel(n), feedback, 1.0f);
            EXPECT_TRUE(near(frame(n), accumulation)) << "frame " << n;
        }
    }
}

TEST_F(MotionBlurDrawing, AtIntensityZeroItShowsTheInputAndAddsNothing)
{
    blur->intensity.setValue(0.0, false);
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(near(frame(n), premultiplied(movingPixel(n)))) << "frame " << n;
    blur->intensity.setValue(1.0, false);
    // Only the newest source is in the accumulation, faded trails of nothing.
    EXPECT_TRUE(near(frame(3), accumulate({}, movingPixel(3), 0.8f, 1.0f)));
}

TEST_F(MotionBlurDrawing, TheIntensityLaysTheAccumulationOverTheInputAsItsTableSays)
{
    struct Row
    {
        double intensity;
        double inputLevel;
        double modifiedLevel;
    };
    const Row rows[] = {{0.0, 1.0, 0.0}, {0.25, 1.0, 0.5}, {0.5, 1.0, 1.0}, {0.75, 0.5, 1.0}, {1.0, 0.0, 1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.intensity);
        blur->onDeactivate();
        blur->intensity.setValue(row.intensity, false);
        std::vector<glm::vec4> accumulation;
        for (int n = 0; n < 3; ++n)
        {
            // The mask's red is the intensity: the source enters the
            // accumulation with its alpha scaled by it.
            std::vector<glm::vec4> masked = movingPixel(n);
            for (glm::vec4& c : masked)
                c.a *= static_cast<float>(row.intensity);
            accumulation = accumulate(accumulation, masked, 0.8f, 1.0f);
            const std::vector<glm::vec4> seen = frame(n);
            EXPECT_DOUBLE_EQ(blur->getOverlay().inputLevel.getValue(), row.inputLevel);
            EXPECT_DOUBLE_EQ(blur->getOverlay().modifiedLevel.getValue(), row.modifiedLevel);
            EXPECT_TRUE(near(seen, overlaid(accumulation, movingPixel(n), static_cast<float>(row.inputLevel),
                                            static_cast<float>(row.modifiedLevel))))
                << "frame " << n;
        }
    }
}

TEST_F(MotionBlurDrawing, ATwoDTransformInTheFeedbackStackMovesOlderCopiesFurtherEachFrame)
{
    auto* move = append<kavel::Transform2dLayerModifier>(blur->modifiers, "Transform2dLayerModifier");
    ASSERT_NE(move, nullptr);
    auto* frame2d = dynamic_cast<kavel::Parametric2dPlacement*>(move->frame.get());
    ASSERT_NE(frame2d, nullptr);
    // Two texels to the right each time the trail is drawn again.
    frame2d->position.setPoint({0.5f + 2.0f / width, 0.5f}, false);
    std::vector<glm::vec4> accumulation;
    std::vector<glm::vec4> seen;
    for (int n = 0; n < 4; ++n)
    {
        accumulation =
            accumulate(accumulation.empty() ? accumulation : shifted(accumulation, 2), movingPixel(n), 0.8f, 1.0f);
        seen = frame(n);
        EXPECT_TRUE(near(seen, accumulation)) << "frame " << n;
    }
    // The copy of frame 3 - age has been moved 2 x age texels and sits at
    // 3 + age: the older, the further from its source, faded once more
    // each frame.
    ASSERT_EQ(seen.size(), static_cast<size_t>(width));
    float alpha = 1.0f;
    for (int age = 0; age < 4; ++age, alpha *= 0.8f)
        EXPECT_NEAR(seen[static_cast<size_t>(3 + age)].a, alpha, 1e-4f) << "age " << age;
    EXPECT_NEAR(seen[0].a + seen[1].a + seen[2].a + seen[7].a, 0.0f, 1e-6f);
}

TEST_F(MotionBlurDrawing, TheTargetsSwapEachFrame)
{
    EXPECT_EQ(blur->getCurrentIndex(), 0u);
    frame(0);
    EXPECT_EQ(blur->getCurrentIndex(), 1u);
    frame(1);
    EXPECT_EQ(blur->getCurrentIndex(), 0u);
}

TEST_F(MotionBlurDrawing, AFeedbackModifierAnsweringNoneLeavesTheSourceAlone)
{
    auto* none = append<CallTestModifier>(blur->modifiers, "CallTestModifier");
    ASSERT_NE(none, nullptr);
    frame(0);
    none->answer = CallTestModifier::answerNone;
    EXPECT_TRUE(near(frame(1), accumulate({}, movingPixel(1), 0.8f, 1.0f)));
}

// The blur in the stack of the layer's generator, live in the layer tree:
// its frame numbers are the fixture's, and each frame is the whole layer
// drawn into a float target.
class MotionBlurInALayer : public utilitytest::UtilityDrawing
{
protected:
    void SetUp() override
    {
        UtilityDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        blur = append<kavel::MotionBlurLayerModifier>(generator->modifiers, "MotionBlurLayerModifier", true);
        ASSERT_NE(blur, nullptr);
        blur->blendingMode.setValue(kavel::BlendingMode::normal);
        blur->quality.automatic.setValue(false, true);
        blur->quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        blur->autoPreRasterize.setValue(false, true);
    }

    // The layer at frame number n, its generator showing `colour` (straight).
    std::vector<glm::vec4> frameOfTheLayer(int64_t n, const glm::vec4& colour)
    {
        task->context.frameInformation.number.setValue(n, false);
        generator->picture.color.setValue(colour.r, colour.g, colour.b, colour.a);
        return layertest::drawFrame(gpu(), side, side, glm::vec4(0.0f),
                                    [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); });
    }

    kavel::MotionBlurLayerModifier* blur = nullptr;
};

TEST_F(MotionBlurInALayer, SkippingTwoFramesDrawsTheSourceOnMultiplesOfThreeAndOnlyFadesBetween)
{
    blur->skipFrames.setValue(2, true);
    blur->feedbackLevel.setValue(0.5, true);
    glm::vec4 accumulation(0.0f);
    for (int64_t n = 0; n < 7; ++n)
    {
        SCOPED_TRACE(n);
        // A new colour every frame: only the frames that draw the source show theirs.
        const glm::vec4 colour(0.1f * static_cast<float>(n + 1), 0.5f, 1.0f - 0.1f * static_cast<float>(n), 0.5f);
        accumulation *= 0.5f;
        if (n % 3 == 0)
            accumulation = glm::vec4(glm::vec3(colour) * colour.a, colour.a) + accumulation * (1.0f - colour.a);
        const std::vector<glm::vec4> seen = frameOfTheLayer(n, colour);
        EXPECT_TRUE(near(seen, std::vector<glm::vec4>(seen.size(), accumulation)));
        EXPECT_EQ(seen.size(), static_cast<size_t>(side * side));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
