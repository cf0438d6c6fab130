// The fragment modifier that keeps a layer drawn into a content area inside
// the area and multiplies it by the area's mask, drawn on Mesa through the
// renderer's stages and checked by glslangValidator.

#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <array>

namespace
{
namespace KAVEL_TEST_UNIT
{
// The x of the position it is read at: a mask that tells where it was read.
class TargetShaderTestRamp : public kavel::Texture
{
    QIX_CLASS(TargetShaderTestRamp, Texture,
              .attributes = {{"shaderSourceCode", "\"#include \\\"Texture.kglsl\\\"\n"
                                                  "struct TargetShaderTestRamp : Texture {\n"
                                                  "  vec4 compute(mat3 coordinates) {\n"
                                                  "    return vec4(coordinates[2].x / coordinates[2].z, 0.0, 0.0, "
                                                  "0.0); } };\n\""}})
};

class TargetShaderTestMask : public kavel::Mask
{
public:
    kavel::UniformTexture grey;

    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return &grey; }

    QIX_CLASS(TargetShaderTestMask, Mask)
};

class TargetShaderTestLibrary : public qix::Library
{
public:
    TargetShaderTestLibrary()
    {
        declare<TargetShaderTestRamp>();
        declare<TargetShaderTestMask>();
    }
    juce::String getName() const override { return "TargetShaderTest"; }
};

class ContentAreaTarget : public blendingtest::BlendingTest
{
protected:
    qix::Library* createTestLibrary() override { return new TargetShaderTestLibrary(); }

    void TearDown() override
    {
        straight.fragmentModifiers.clear(false);
        straight.colorShader.set(nullptr, false);
        BlendingTest::TearDown();
    }

    kavel::StraightBlendFragmentShader straight;
    kavel::ContentAreaTargetFragmentModifier target;
};

// The matrix that sends a window position n (clip space) to
// (scale n.x + x, n.y + 0.5): window z plays no part.
glm::mat4 toArea(float x, float scale = 1.0f)
{
    glm::mat4 m(1.0f);
    m[0][0] = scale;
    m[2] = glm::vec4(0.0f);
    m[3] = glm::vec4(x, 0.5f, 0.0f, 1.0f);
    return m;
}

// On a 3 × 1 target whose pixel centres lie at window x -2/3, 0 and 2/3.
TEST_F(ContentAreaTarget, FragmentsOutsideTheAreaOrFullyMaskedAreDroppedAndTheRestScaledByTheMask)
{
    kavel::UniformTexture one, half, zero;
    one.color.setValue(1.0, 0.0, 0.0, 0.0);
    half.color.setValue(0.5, 0.0, 0.0, 0.0);
    zero.color.setValue(0.0, 0.0, 0.0, 0.0);
    TargetShaderTestRamp ramp;
    // An area whose only mask is inactive: the composition answers the full mask.
    kavel::ContentArea area;
    auto* sleeping = static_cast<TargetShaderTestMask*>(TargetShaderTestMask::getStaticClass()->createObject());
    sleeping->grey.color.setValue(0.0, 0.0, 0.0, 0.0);
    area.masks.append(sleeping, false);
    sleeping->setActivation(qix::ActivationState::inactive);
    const kavel::LayerTexture input{&one, nullptr, &area};
    kavel::Texture* unmasked = area.maskRenderer.getCompositeTexture(input, area.masks, 1.0);

    constexpr float dropped = -1.0f;
    const struct
    {
        const char* what;
        glm::mat4 inverseWindowMatrix;
        kavel::Texture* mask;
        // The alpha factor of each pixel, or dropped.
        std::array<float, 3> factors;
    } cases[] = {
        {"p.x = 1.0000005 lies within the tolerance", toArea(1.0000005f), &one, {1.0f, 1.0f, dropped}},
        {"p.x = 1.00001 lies beyond it", toArea(1.00001f), &one, {1.0f, dropped, dropped}},
        {"p.x = -0.00001 lies beyond it", toArea(-0.00001f), &one, {dropped, dropped, 1.0f}},
        {"a mask of 0.5 halves the alpha", toArea(0.5f), &half, {dropped, 0.5f, dropped}},
        {"a mask of exactly 0 drops the fragment", toArea(0.5f), &zero, {dropped, dropped, dropped}},
        {"the mask is read at the area's position", toArea(0.25f, 0.5f), &ramp, {dropped, 0.25f, 0.25f + 1.0f / 3.0f}},
        {"an area whose only mask is inactive draws unmasked", toArea(0.5f), unmasked, {dropped, 1.0f, dropped}},
    };
    const glm::vec4 color(1.0f, 0.5f, 0.25f, 0.8f);
    const glm::vec4 clear(0.125f, 0.25f, 0.375f, 0.5f);
    straight.colorShader.set(&vertexColors, false);
    straight.fragmentModifiers.add(&target, false, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A matrix within 1e-9 (summed squares) of the last counts as
        // unchanged: the cases' matrices lie closer than that.
        target.inverseWindowMatrix.setMatrix(glm::mat4(0.0f));
        target.inverseWindowMatrix.setMatrix(c.inverseWindowMatrix);
        target.maskTexture.set(c.mask, true);
        graphics::GLFrameBuffer* frame = makeTarget(3, 1);
        ASSERT_NE(frame, nullptr);
        fill(*frame, clear);
        ASSERT_TRUE(frame->bind());
        context->disableBlending();
        drawQuads(straight, {wholeTarget}, {color});
        frame->unbind();
        const std::vector<glm::vec4> pixels = read(*frame);
        ASSERT_EQ(pixels.size(), 3u);
        for (int x = 0; x < 3; ++x)
        {
            const float factor = c.factors[static_cast<size_t>(x)];
            const glm::vec4 expected =
                factor == dropped ? blendingtest::premultiplied(clear) : glm::vec4(glm::vec3(color), color.a * factor);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(pixels[static_cast<size_t>(x)][k], expected[k], 1e-5f) << "pixel " << x << " channel " << k;
        }
    }
    EXPECT_EQ(unmasked, &area.maskRenderer.fullMask);

    // The program the renderer binds for such a draw passes validation.
    const juce::String vertexText = generate(vertexStage, kglsl::VertexStage, &globals);
    const juce::String fragmentText = generate(straight, kglsl::FragmentStage, &globals);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty());
    EXPECT_TRUE(fragmentText.contains("inverseWindowMatrix"));
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
