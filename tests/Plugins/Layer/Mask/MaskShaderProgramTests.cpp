// The programs a renderer generates to draw each mask texture, with the
// shapes' shaders behind the shape mask's, pass the reference compiler,
// vertex and fragment stages linked.

#include "Plugins/Layer/Mask/MaskTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Mask/ShapeMask.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Layer/Shape2d.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class MaskShaderProgram : public masktest::MaskDrawing
{
protected:
    juce::String generate(qix::Object& object, int32_t stage)
    {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }

    void validate(const juce::String& what, kavel::Texture* texture)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(texture, nullptr);
        const juce::String vertexText = generate(vertex, kglsl::VertexStage);
        ASSERT_TRUE(vertexText.isNotEmpty());
        blend.colorShader.set(&colour, false);
        colour.texture.set(texture, false);
        const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
        colour.texture.set(nullptr, false);
        blend.colorShader.set(nullptr, false);
        ASSERT_TRUE(fragmentText.isNotEmpty())
            << juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }

    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::AlphaPremulBlendFragmentShader blend;
    kavel::TextureFragmentColorShader colour;
};

TEST_F(MaskShaderProgram, EveryMaskTextureAndShapeProgramValidates)
{
    const auto area = makeArea();
    const kavel::LayerTexture input;
    for (const char* name : {"PlacementMask", "LinearMask", "RadialMask", "PolygonalMask"})
    {
        auto* mask = add<kavel::Mask>(*area, name);
        ASSERT_NE(mask, nullptr);
        validate(name, mask->getMaskTexture(input));
    }
    auto* shapeMask = add<kavel::ShapeMask>(*area, "ShapeMask");
    ASSERT_NE(shapeMask, nullptr);
    shapeMask->shape.set(layerplugintest::makeByName<kavel::Shape2d>("Ellipse2dShape").get(), false);
    validate("ShapeMask over Ellipse2dShapeSdf", shapeMask->getMaskTexture(input));
    const auto polygonal = layerplugintest::makeByName<kavel::Shape2dSdf>("Polygonal2dShapeSdf");
    ASSERT_NE(polygonal.get(), nullptr);
    kavel::ShapeMaskTexture overPolygon;
    overPolygon.shape.set(polygonal.get(), false);
    validate("ShapeMaskTexture over Polygonal2dShapeSdf", &overPolygon);
    masktest::QuarterMaskTexture quarter;
    validate("a mask texture of the tests", &quarter);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(MaskShaderProgram, TheContentAndCompositeMaskProgramsValidateWithTheirSelectorsFunctionsAndNoises)
{
    const auto area = makeArea();
    masktest::MaskTestPicture picture;
    kavel::EmptyDepthMap depth;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {200.0f, 100.0f};
    const kavel::LayerTexture input{&picture, &depth, &canvas};
    for (const char* name : {"ColorMask", "DepthMask", "FunctionMask", "NoiseMask", "LayerMask"})
    {
        auto* mask = add<kavel::Mask>(*area, name);
        ASSERT_NE(mask, nullptr);
        validate(name, mask->getMaskTexture(input));
    }
    auto* keyed = add<kavel::ColorMask>(*area, "ColorMask");
    keyed->colorSelector.set(layerplugintest::makeByName<kavel::ColorSelector>("KeyColorSelector").get(), true);
    validate("ColorMask with a key selector", keyed->getMaskTexture(input));
    auto* group = add<kavel::GroupMask>(*area, "GroupMask");
    ASSERT_TRUE(group->onPreload());
    group->masks.append(new kavel::LinearMask(), true);
    validate("GroupMask", group->getMaskTexture(input));
    group->onUnload();
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(MaskShaderProgram, AMaskTextureTurnsItsCoverageIntoOpaqueGreyInvertedWhenAsked)
{
    masktest::QuarterMaskTexture quarter;
    struct Case
    {
        bool inverse;
        float grey;
    };
    for (const Case& c : {Case{false, 0.25f}, Case{true, 0.75f}})
    {
        SCOPED_TRACE(c.inverse);
        quarter.inverse.setValue(c.inverse, false);
        const std::vector<glm::vec4> pixels = renderColours(&quarter, 2, 2);
        ASSERT_EQ(pixels.size(), 4u);
        for (const glm::vec4& p : pixels)
            EXPECT_EQ(p, glm::vec4(c.grey, c.grey, c.grey, 1.0f));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
