// The motion blur: its members as its class declares them, and its
// accumulation drawn on the test bed into float targets, frame by frame,
// against the feedback and overlay on the CPU.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Modifier/Utility/UtilityTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/MotionBlurLayerModifier.h>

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

    static constexpr int width = 6;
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

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
