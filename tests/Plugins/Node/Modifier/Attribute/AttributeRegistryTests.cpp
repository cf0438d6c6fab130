// The attribute registry: its rows in order on their bases, the members the
// node modifiers take from their hosted vertex modifiers and what loading a
// document does to them, the class attributes the editor reads, every class
// matching its declaration, and every source linked into the vertex stage
// checked by the reference compiler.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/DeclarationTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>
#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodeplugintest::nodeModule;
using sdktest::MemberRow;

const sdktest::CatalogueRow attributeRows[] = {
    {"AttributeVertexModifier", "VertexModifier", true},
    {"PointAttributesVertexModifier", "AttributeVertexModifier"},
    {"PointAttributesNodeModifier", "ShaderVertexNodeModifier(PointAttributesVertexModifier)"},
    {"ColorizeVertexModifier", "AttributeVertexModifier"},
    {"ColorizeNodeModifier", "ShaderVertexNodeModifier(ColorizeVertexModifier)"},
    {"ColorizeFunctionVertexModifier", "AttributeVertexModifier"},
    {"ColorizeFunctionNodeModifier", "ShaderVertexNodeModifier(ColorizeFunctionVertexModifier)"},
    {"ColorizeTextureVertexModifier", "TextureBasedVertexModifier"},
    {"ColorizeLayerNodeModifier", "LayerBasedVertexNodeModifier(ColorizeTextureVertexModifier)"},
    {"OpacityVertexModifier", "AttributeVertexModifier"},
    {"OpacityNodeModifier", "ShaderVertexNodeModifier(OpacityVertexModifier)"},
    {"ScaleVertexModifier", "AttributeVertexModifier"},
    {"ScaleNodeModifier", "ShaderVertexNodeModifier(ScaleVertexModifier)"},
    {"ScaleFunctionVertexModifier", "AttributeVertexModifier"},
    {"ScaleFunctionNodeModifier", "ShaderVertexNodeModifier(ScaleFunctionVertexModifier)"},
    {"RotateVertexModifier", "AttributeVertexModifier"},
    {"RotateNodeModifier", "ShaderVertexNodeModifier(RotateVertexModifier)"},
    {"RotateFunctionVertexModifier", "AttributeVertexModifier"},
    {"RotateFunctionNodeModifier", "ShaderVertexNodeModifier(RotateFunctionVertexModifier)"},
    {"GenerateUVVertexModifier", "VertexModifier"},
    {"GenerateUVNodeModifier", "ShaderVertexNodeModifier", true},
    {"UVMappingNodeModifier", "GenerateUVNodeModifier"},
    {"UVCameraMappingNodeModifier", "GenerateUVNodeModifier"},
    {"UVTransformVertexModifier", "VertexModifier"},
    {"UVTransformNodeModifier", "ShaderVertexNodeModifier(UVTransformVertexModifier)"},
};

// The eight node modifiers that take all their vertex modifier's members,
// with its blending mode's default.
const struct
{
    const char* node;
    const char* vertex;
    int64_t defaultMode;
} importing[] = {
    {"PointAttributesNodeModifier", "PointAttributesVertexModifier", kavel::MaskBlendingMode::multiply},
    {"ColorizeNodeModifier", "ColorizeVertexModifier", kavel::MaskBlendingMode::multiply},
    {"ColorizeFunctionNodeModifier", "ColorizeFunctionVertexModifier", kavel::MaskBlendingMode::multiply},
    {"OpacityNodeModifier", "OpacityVertexModifier", kavel::MaskBlendingMode::multiply},
    {"ScaleNodeModifier", "ScaleVertexModifier", kavel::MaskBlendingMode::multiply},
    {"ScaleFunctionNodeModifier", "ScaleFunctionVertexModifier", kavel::MaskBlendingMode::multiply},
    {"RotateNodeModifier", "RotateVertexModifier", kavel::MaskBlendingMode::add},
    {"RotateFunctionNodeModifier", "RotateFunctionVertexModifier", kavel::MaskBlendingMode::add},
};

class AttributeRegistry : public attributetest::AttributeOnMesa
{
protected:
    juce::String generateStage(qix::Object& object, int32_t stage)
    {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }

    kavel::GraphicsRendererGlobals globals;
};

TEST_F(AttributeRegistry, TheTwentyFiveRowsAreDeclaredInOrderOnTheirBases)
{
    ASSERT_NE(nodeModule("Modifier/Attribute"), nullptr);
    ASSERT_EQ(std::size(attributeRows), 25u);
    sdktest::expectCatalogueRows(*nodeModule("Modifier/Attribute"), attributeRows);
}

TEST_F(AttributeRegistry, NodeModifiersListIntensityMasksThenTheirVertexModifiersMembers)
{
    const int first = qix::findClass("NodeModifier")->getNumVariables() - 2;
    const MemberRow intensity{"intensity", "Percentage"};
    const MemberRow masks{"masks", "OwnedVector(VertexMask)"};
    const MemberRow mode{"blendingMode", "MaskBlendingMode"};
    const MemberRow mask{"mask", "OwnedPointer(VertexMask)"};
    sdktest::expectMemberRows(qix::findClass("ColorizeNodeModifier"),
                              std::array{intensity, masks, mode, MemberRow{"color", "ColorWithAlpha"}}, first);
    sdktest::expectMemberRows(
        qix::findClass("ColorizeFunctionNodeModifier"),
        std::array{intensity, masks, mode, mask,
                   MemberRow{"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"}},
        first);
    sdktest::expectMemberRows(qix::findClass("OpacityNodeModifier"),
                              std::array{intensity, masks, mode, MemberRow{"opacity", "OwnedPointer(VertexMask)"}},
                              first);
    sdktest::expectMemberRows(qix::findClass("ScaleNodeModifier"),
                              std::array{intensity, masks, mode, MemberRow{"scale", "Size3d(Real)"}}, first);
    sdktest::expectMemberRows(
        qix::findClass("ScaleFunctionNodeModifier"),
        std::array{intensity, masks, mode, mask,
                   MemberRow{"function", "OwnedPointer(Function({input = Percentage, output = Real}))"}},
        first);
    sdktest::expectMemberRows(qix::findClass("RotateNodeModifier"),
                              std::array{intensity, masks, mode, MemberRow{"angles", "EulerAngles"}}, first);
    sdktest::expectMemberRows(
        qix::findClass("RotateFunctionNodeModifier"),
        std::array{intensity, masks, mode, mask,
                   MemberRow{"function", "OwnedPointer(Function({input = Percentage, output = Angle}))"},
                   MemberRow{"angleCoefficients", "Vector3d(Real)"}},
        first);
    sdktest::expectMemberRows(
        qix::findClass("PointAttributesNodeModifier"),
        std::array{intensity, masks, mode, MemberRow{"selector", "OwnedPointer(VertexMask)"},
                   MemberRow{"opacity", "OwnedPointer(Function({input = Percentage, output = Percentage}))"},
                   MemberRow{"color", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
                   MemberRow{"scale", "OwnedPointer(Function({input = Percentage, output = Size3d(Real)}))"},
                   MemberRow{"rotation", "OwnedPointer(Function({input = Percentage, output = EulerAngles}))"}},
        first);
    // The texture-coordinate modifiers keep their vertex modifiers' members.
    sdktest::expectMemberRows(qix::findClass("UVMappingNodeModifier"),
                              std::array{intensity, masks, MemberRow{"placement", "OwnedPointer(Placement3d)"},
                                         MemberRow{"mapping", "OwnedPointer(Mapping3d)"}},
                              first);
    sdktest::expectMemberRows(qix::findClass("UVCameraMappingNodeModifier"),
                              std::array{intensity, masks, MemberRow{"camera", "WeakPointer(Element)"}}, first);
    sdktest::expectMemberRows(qix::findClass("UVTransformNodeModifier"),
                              std::array{intensity, masks, MemberRow{"frame", "OwnedPointer(Placement2d)"}}, first);
    sdktest::expectMemberRows(
        qix::findClass("GenerateUVVertexModifier"),
        std::array{MemberRow{"mapping", "WeakPointer(Mapping3d)"}, MemberRow{"inverseMatrix", "Matrix4d"}});
    sdktest::expectMemberRows(qix::findClass("UVTransformVertexModifier"),
                              std::array{MemberRow{"transform", "OwnedPointer(Transform2d)"}});
    // The layer colour imports nothing: its hosted blending mode is no member.
    sdktest::expectMemberRows(qix::findClass("ColorizeLayerNodeModifier"),
                              std::array{intensity, masks, MemberRow{"horizontal", "OwnedPointer(VertexMask)"},
                                         MemberRow{"vertical", "OwnedPointer(VertexMask)"},
                                         MemberRow{"map", "OwnedPointer(LayerGenerator)"}},
                              first);
    sdktest::expectMemberRows(qix::findClass("ColorizeTextureVertexModifier"),
                              std::array{MemberRow{"horizontal", "WeakPointer(VertexMask)"},
                                         MemberRow{"vertical", "WeakPointer(VertexMask)"},
                                         MemberRow{"texture", "WeakPointer(Texture)"}, mode});
}

TEST_F(AttributeRegistry, ImportedMembersAreTheHostedObjectsOwnEachModifierHoldingItsOwn)
{
    for (const auto& row : importing)
    {
        SCOPED_TRACE(row.node);
        auto* one = makeModifier<kavel::ShaderVertexNodeModifier>(row.node);
        auto* two = makeModifier<kavel::ShaderVertexNodeModifier>(row.node);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        kavel::VertexModifier* shader = one->getShader();
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->getClassName(), row.vertex);
        EXPECT_NE(two->getShader(), shader);
        EXPECT_EQ(one->getShader(), shader) << "made once";
        auto* mode = dynamic_cast<kavel::MaskBlendingMode*>(one->getVariableByName("blendingMode"));
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode, shader->getVariableByName("blendingMode"));
        EXPECT_EQ(mode->getValue(), row.defaultMode);
        EXPECT_EQ(mode->getOwner(), one) << "the host owns the members it answers";
    }
    // A new rotation adds; a scale multiplies.
    EXPECT_EQ(kavel::RotateVertexModifier().blendingMode.getValue(), kavel::MaskBlendingMode::add);
    EXPECT_EQ(kavel::RotateFunctionVertexModifier().blendingMode.getValue(), kavel::MaskBlendingMode::add);
    EXPECT_EQ(kavel::ScaleVertexModifier().blendingMode.getValue(), kavel::MaskBlendingMode::multiply);

    // The layer colour's hosted object keeps "multiply".
    auto* layer = makeModifier<kavel::ColorizeLayerNodeModifier>("ColorizeLayerNodeModifier");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getVariableByName("blendingMode"), nullptr);
    auto* texture = dynamic_cast<kavel::ColorizeTextureVertexModifier*>(layer->getShader());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->blendingMode.getValue(), kavel::MaskBlendingMode::multiply);
}

TEST_F(AttributeRegistry, LoadingADocumentSetsTheHostedMembersAndTheFormerFunctionName)
{
    auto* colorize = makeModifier<kavel::ColorizeNodeModifier>("ColorizeNodeModifier");
    ASSERT_TRUE(plugintest::loadText(
        *colorize, "{intensity=0.25, blendingMode=\"replace\", color={red=0.5, green=0.25, blue=1.0, alpha=0.75}}"));
    auto* shader = hosted<kavel::ColorizeVertexModifier>(*colorize);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->blendingMode.getValue(), kavel::MaskBlendingMode::replace);
    EXPECT_DOUBLE_EQ(shader->color.alpha.getValue(), 0.75);
    EXPECT_DOUBLE_EQ(colorize->intensity.getValue(), 0.25);

    // A document loading into a new modifier makes its hosted object.
    auto* fresh = makeModifier<kavel::RotateNodeModifier>("RotateNodeModifier");
    ASSERT_TRUE(plugintest::loadText(*fresh, "{blendingMode=\"multiply\"}"));
    ASSERT_NE(fresh->getShaderIfMade(), nullptr);
    EXPECT_EQ(hosted<kavel::RotateVertexModifier>(*fresh)->blendingMode.getValue(), kavel::MaskBlendingMode::multiply);

    // Former documents named the gradient "function".
    auto* function = makeModifier<kavel::ColorizeFunctionNodeModifier>("ColorizeFunctionNodeModifier");
    ASSERT_TRUE(plugintest::loadText(*function, "{function = => 'TwoToneTestGradient void}"));
    auto* functionShader = hosted<kavel::ColorizeFunctionVertexModifier>(*function);
    ASSERT_NE(functionShader->gradient.get(), nullptr);
    EXPECT_EQ(functionShader->gradient.get()->getClassName(), "TwoToneTestGradient");
    ASSERT_TRUE(plugintest::loadText(*function, "{gradient = => 'TritoneColorFunction void}"));
    EXPECT_EQ(functionShader->gradient.get()->getClassName(), "TritoneColorFunction");
}

TEST_F(AttributeRegistry, FunctionDefaultsAndClassAttributesAreTheOnesTheEditorReads)
{
    auto* colorize = makeModifier<kavel::ColorizeFunctionNodeModifier>("ColorizeFunctionNodeModifier");
    auto* colorizeShader = hosted<kavel::ColorizeFunctionVertexModifier>(*colorize);
    ASSERT_NE(colorizeShader->mask.get(), nullptr);
    EXPECT_EQ(colorizeShader->mask.get()->getClassName(), "RandomVertexMask");
    ASSERT_NE(colorizeShader->gradient.get(), nullptr);
    EXPECT_EQ(colorizeShader->gradient.get()->getClassName(), "TritoneColorFunction");
    kavel::OpacityVertexModifier opacity;
    ASSERT_NE(opacity.opacity.get(), nullptr);
    EXPECT_EQ(opacity.opacity.get()->getClassName(), "FunctionVertexMask");
    kavel::RotateFunctionVertexModifier rotate;
    EXPECT_EQ(rotate.angleCoefficients.getVector(), glm::vec3(0.0f, 0.0f, 1.0f));
    kavel::ScaleFunctionVertexModifier scale;
    for (kavel::Function* function : {rotate.function.get(), scale.function.get()})
    {
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->getClassName().startsWith("ParametricScalarFunction")) << function->getClassName();
    }
    const sdktest::ClassAttributeRow attributes[] = {
        {"ScaleNodeModifier", "friendlyName", "\"Point Scale\""},
        {"ScaleFunctionNodeModifier", "friendlyName", "\"Point Scale Function\""},
        {"RotateNodeModifier", "friendlyName", "\"Point Rotate\""},
        {"RotateFunctionNodeModifier", "friendlyName", "\"Point Rotate Function\""},
        {"ScaleNodeModifier", "operatorOutputType", "\"points\""},
        {"ScaleFunctionNodeModifier", "operatorOutputType", "\"points\""},
        {"RotateNodeModifier", "operatorOutputType", "\"points\""},
        {"RotateFunctionNodeModifier", "operatorOutputType", "\"points\""},
        {"ColorizeNodeModifier", "operatorOutputType", nullptr},
        {"UVMappingNodeModifier", "friendlyName", "\"UV Mapping\""},
        {"UVCameraMappingNodeModifier", "friendlyName", "\"UV Camera Mapping\""},
        {"UVCameraMappingNodeModifier", "secondValue", "\"camera\""},
        {"GenerateUVVertexModifier", "geometryProperty", "\"texCoords\""},
        {"PointAttributesVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Attribute/PointAttributesVertexModifier.kglsl\""},
        {"UVTransformVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Attribute/UVTransformVertexModifier.kglsl\""},
        {"ColorizeVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Attribute/ColorizeVertexModifier.kglsl\""},
        {"RotateFunctionVertexModifier", "shaderSourceCodeOrigin",
         "\"Plugins/Node/Modifier/Attribute/RotateFunctionVertexModifier.kglsl\""},
    };
    sdktest::expectClassAttributes(attributes);
}

TEST_F(AttributeRegistry, EveryClassMatchesItsDeclaration)
{
    // Modifiers that own masks, functions, placements or mappings, themselves
    // or through their hosted object, equal no other modifier: an element is
    // equal to itself only.
    declarationtest::expectEveryClassMatchesItsDeclaration(
        *nodeModule("Modifier/Attribute"),
        {"ColorizeFunctionVertexModifier", "ColorizeFunctionNodeModifier", "ColorizeLayerNodeModifier",
         "OpacityVertexModifier", "OpacityNodeModifier", "ScaleFunctionVertexModifier", "ScaleFunctionNodeModifier",
         "RotateFunctionVertexModifier", "RotateFunctionNodeModifier", "PointAttributesVertexModifier",
         "PointAttributesNodeModifier", "UVMappingNodeModifier", "UVTransformNodeModifier"});
}

TEST_F(AttributeRegistry, EverySourceInTheVertexStageValidatesAndLinks)
{
    kavel::ColorAttributesFragmentColorShader colour;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&colour, false);
    const juce::String fragmentText = generateStage(blend, kglsl::FragmentStage);
    ASSERT_TRUE(fragmentText.isNotEmpty());
    std::vector<const char*> names;
    for (const auto& row : attributeRows)
        if (juce::String(row.name).endsWith("NodeModifier") && !row.abstract)
            names.push_back(row.name);
    ASSERT_EQ(names.size(), 12u);
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        auto* modifier = makeModifier(name);
        ASSERT_NE(modifier, nullptr);
        // The camera mapping projects through a camera it is given.
        if (auto* cameraMapping = dynamic_cast<kavel::UVCameraMappingNodeModifier*>(modifier))
            cameraMapping->camera.set(make<kavel::Element>("AffineCamera"), false);
        // The layer's texture is made in a frame.
        kavel::Geometry* applied = nullptr;
        offscreentest::drawFrame(gpu(), 4, 4, glm::vec4(0.0f), [&](kavel::ConcreteGraphicsRenderer& renderer) {
            applied = modifier->applyToGeometry(renderer, probeShape(), nullptr);
        });
        auto* modified = dynamic_cast<kavel::VertexModifiedGeometry*>(applied);
        ASSERT_NE(modified, nullptr);
        kavel::GraphicsRendererWithoutGSVertexShader vertex;
        vertex.vertexModifiers.add(modified->modifier.get(), false, true);
        const juce::String vertexText = generateStage(vertex, kglsl::VertexStage);
        ASSERT_TRUE(vertexText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output;
        bool changed = false;
        EXPECT_TRUE(gpu().bindShaderProgram(&vertex, nullptr, &blend, nullptr, &globals, changed));
        vertex.vertexModifiers.clear(false);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
