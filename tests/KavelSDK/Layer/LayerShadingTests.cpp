// The layer module's shading classes on the suite's rendering service (Mesa
// under Xvfb): their sources registered at the context's start with their
// headers, includes and fields, test chains through them that
// glslangValidator accepts, and their results drawn through the renderer
// into a float target, read back against the formulas on the CPU.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Layer/LayerShadingTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/NormalizeMaskTexture.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLGraphicsContext.h>

#include <kglsl/ShaderLibrary.h>
#include <kglsl/ShaderStruct.h>

#include <qix/values/Integer.h>
#include <qix/values/PixelGeometry.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Halves the fragment's alpha: what the modifiers after it see.
class LayerShadingHalveAlpha : public kavel::FragmentModifier
{
public:
    QIX_CLASS(LayerShadingHalveAlpha, FragmentModifier,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentModifier.kglsl\\\"\n"
                                                  "struct LayerShadingHalveAlpha : FragmentModifier {\n"
                                                  "  void modifyFragment(inout FragmentAttributes attributes) {\n"
                                                  "    attributes.color.a *= 0.5; } };\n\""}})
};

// Selects by green.
class LayerShadingSelector : public kavel::ColorSelector
{
public:
    QIX_CLASS(LayerShadingSelector, ColorSelector, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"ColorSelector.kglsl\\\"\n"
                                                  "struct LayerShadingSelector : ColorSelector {\n"
                                                  "  float compute(const in vec4 color) { return color.g; } };\n\""}})
};

// A mask of one value everywhere, of the resolution it is given.
class LayerShadingMask : public kavel::Texture
{
public:
    qix::Real value;
    qix::PixelSize size;

    QIX_CLASS(LayerShadingMask, Texture,
              .attributes = {{"shaderSourceCode", "\"#include \\\"Texture.kglsl\\\"\n"
                                                  "struct LayerShadingMask : Texture { float value; ivec2 size;\n"
                                                  "  ivec2 getResolution() { return size; }\n"
                                                  "  vec4 compute(mat3 coordinates) { return vec4(value, 0.0, 0.0, "
                                                  "0.0); } };\n\""}},
              .members = {{QIX_MEMBER(value)}, {QIX_MEMBER(size)}})
};

// The texture the cases draw, asking its parts at the pixel's position p
// (0 to 1 over the target): `lookup` 0 the mask's value and the sum of its
// other components, 1 the mask's resolution, 2 the shape's signed distance
// at p over its resolution and that resolution, 3 both feathers' curves at
// k = 4 p.x - 0.375 and the selector's answer for (0.1, 0.7, 0.2, 1), 4 the
// feathers' four sides. Both guarded units are included twice.
class LayerShadingProbe : public kavel::Texture
{
public:
    qix::WeakPointer<kavel::Texture> mask;
    qix::WeakPointer<kavel::Shape2dSdf> shape;
    qix::WeakPointer<kavel::ColorSelector> selector;
    qix::WeakPointer<kavel::FeatherParameters> feathers;
    qix::WeakPointer<kavel::FeatherParameter> feather;
    qix::Integer lookup;

    QIX_CLASS(LayerShadingProbe, Texture, .attributes = {{"shaderSourceCode", R"("
#include \"Texture.kglsl\"
#include \"Shape2dSdf.kglsl\"
#include \"Shape2dSdf.kglsl\"
#include \"ColorSelector.kglsl\"
#include \"BorderParameters.kglsl\"
#include \"FeatherParameters.kglsl\"
#include \"FeatherParameter.kglsl\"
struct LayerShadingProbe : Texture
{
    Texture mask;
    Shape2dSdf shape;
    ColorSelector selector;
    FeatherParameters feathers;
    FeatherParameter feather;
    int lookup;

    vec4 compute(mat3 coordinates)
    {
        vec2 p = coordinates[2].xy / coordinates[2].z;
        if (lookup == 0)
        {
            vec4 m = mask.compute(coordinates);
            return vec4(m.x, abs(m.y) + abs(m.z) + abs(m.w), 0.0, 1.0);
        }
        if (lookup == 1)
            return vec4(vec2(mask.getResolution()), 0.0, 1.0);
        if (lookup == 2)
            return vec4(shape.computeSignedDistance(p * vec2(shape.resolution)), vec2(shape.resolution), 1.0);
        if (lookup == 3)
        {
            float k = 4.0 * p.x - 0.375;
            return vec4(feathers.smoothFeather(k), feather.smoothFeather(k),
                        selector.compute(vec4(0.1, 0.7, 0.2, 1.0)), 1.0);
        }
        return vec4(feathers.top, feathers.bottom, feathers.left, feathers.right);
    }
};
")"}},
              .members = {{QIX_MEMBER(mask)},
                          {QIX_MEMBER(shape)},
                          {QIX_MEMBER(selector)},
                          {QIX_MEMBER(feathers)},
                          {QIX_MEMBER(feather)},
                          {QIX_MEMBER(lookup)}})
};

class LayerShadingClasses : public qix::Library
{
public:
    LayerShadingClasses()
    {
        declare<layertest::TestCircleSdf>();
        declare<LayerShadingHalveAlpha>();
        declare<LayerShadingSelector>();
        declare<LayerShadingMask>();
        declare<LayerShadingProbe>();
    }
    juce::String getName() const override { return "LayerShadingTest"; }
};

constexpr int shadingSide = 16;
constexpr int probeHeight = 12;

class LayerShading : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new LayerShadingClasses()); }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }
    kavel::GraphicsStandardResources& resources() { return *program->rendering()->standardResources.get(); }

    juce::String reportText() const
    {
        juce::String text;
        for (const juce::String& line : reported)
            text << line << "\n";
        return text;
    }
    bool reportedAnError() const
    {
        return std::any_of(reported.begin(), reported.end(),
                           [](const juce::String& line) { return line.startsWith("error"); });
    }

    std::vector<glm::vec4> drawFrame(int width, int height, const glm::vec4& clear,
                                     const std::function<void(kavel::ConcreteGraphicsRenderer&)>& draw)
    {
        return layertest::drawFrame(gpu(), width, height, clear, draw);
    }

    // The renderer's program for a draw of the colour shader through the
    // modifiers, both stages generated and checked linked.
    void expectValidProgram(kavel::FragmentColorShader& colorShader,
                            const std::vector<kavel::FragmentModifier*>& modifiers)
    {
        kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
        kavel::GraphicsRendererGlobals globals;
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(&colorShader, false);
        for (kavel::FragmentModifier* modifier : modifiers)
            blend.fragmentModifiers.add(modifier, false, true);
        const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reportText();
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        blend.fragmentModifiers.clear(false);
        blend.colorShader.set(nullptr, false);
    }
};

TEST_F(LayerShading, EachSourceRegistersWithItsHeaderIncludesAndFields)
{
    const struct
    {
        const char* name;
        const char* header;
        std::vector<std::string> includes;
        std::vector<std::string> fields;
    } units[] = {
        {"AlphaTestFragmentModifier", "// Alpha Test\n", {"FragmentModifier.kglsl"}, {"threshold"}},
        {"DashedFragmentModifier", "// Dashed Fragment Modifier\n", {"FragmentModifier.kglsl"}, {"size"}},
        {"HomogeneousClipFragmentModifier",
         "// Homogeneous 2d Clipping\n",
         {"FragmentModifier.kglsl"},
         {"inverseWindowMatrix"}},
        {"NormalizeMaskTexture",
         "// Normalize mask texture: applies the final blending mode and opacity",
         {"Texture.kglsl"},
         {"maskTexture", "opacity", "invert"}},
        {"Shape2dSdf", "// Shape2dSdf\n", {}, {"resolution"}},
        {"ColorSelector", "// Color Selector Interface\n", {}, {}},
        {"BorderParameters", "// Border Parameters\n", {}, {"top", "bottom", "left", "right"}},
        {"FeatherParameters",
         "// Feather Parameters\n",
         {"BorderParameters.kglsl"},
         {"top", "bottom", "left", "right", "exponent", "centralBrightness"}},
        {"FeatherParameter", "// Feather Parameter\n", {}, {"width", "centering", "exponent", "centralBrightness"}},
    };
    kglsl::ShaderLibrary& library = *gpu().getShaderLibrary();
    for (const auto& unit : units)
    {
        SCOPED_TRACE(unit.name);
        const qix::Class* c = qix::findClass(unit.name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                  "KavelSDK/Layer/" + juce::String(unit.name) + ".kglsl");
        const auto found = library.units.find(std::string(unit.name) + ".kglsl");
        ASSERT_NE(found, library.units.end()) << "registered when the context started";
        EXPECT_EQ(found->second->source, embedded.toStdString());
        EXPECT_TRUE(embedded.startsWith(unit.header)) << embedded;
        std::vector<std::string> includes;
        for (const juce::String& line : juce::StringArray::fromLines(embedded))
            if (line.startsWith("#include "))
                includes.push_back(line.fromFirstOccurrenceOf("\"", false, false)
                                       .upToLastOccurrenceOf("\"", false, false)
                                       .toStdString());
        EXPECT_EQ(includes, unit.includes);
        ASSERT_NE(library.getCompiledUnit(found->first), nullptr);
        const kglsl::ShaderStruct* shaderStruct = library.findStruct(unit.name);
        ASSERT_NE(shaderStruct, nullptr);
        std::vector<std::string> fields;
        for (int32_t i = 0; i < shaderStruct->members.getNumVariables(); ++i)
            fields.push_back(shaderStruct->members.getVariableName(i));
        EXPECT_EQ(fields, unit.fields);
    }
    EXPECT_TRUE(library.findStruct("ColorSelector")->isInterface());
    EXPECT_TRUE(library.findStruct("Shape2dSdf")->isInterface());
}

// The chains as the renderer binds them: the three modifiers on a colour
// draw; a texture over every structure, the mask texture over the full one,
// a test shape and a test selector; the texture a generated shader-based
// generator hosts.
TEST_F(LayerShading, TestChainsThroughEveryUnitPassValidationLinked)
{
    kavel::AlphaTestFragmentModifier alphaTest;
    kavel::DashedFragmentModifier dashed;
    kavel::HomogeneousClipFragmentModifier clip;
    kavel::UniformFragmentColorShader uniform;
    expectValidProgram(uniform, {&alphaTest, &dashed, &clip});

    layertest::TestCanvasOwner owner;
    owner.canvas.resolution = {64.0f, 48.0f};
    const qix::Ref<qix::Object> shape(qix::findClass("ShaderBased2dShape(TestCircleSdf)")->createObject(&owner));
    auto* shaped = qix::Object::castTo<kavel::Shape2d>(shape.get());
    ASSERT_NE(shaped, nullptr);
    kavel::FullMaskTexture full;
    kavel::NormalizeMaskTexture normalize;
    normalize.maskTexture.set(&full, false);
    LayerShadingSelector selector;
    kavel::FeatherParameters feathers;
    kavel::FeatherParameter feather;
    LayerShadingProbe probe;
    probe.mask.set(&normalize, false);
    probe.shape.set(shaped->getShape2dSdf(), false);
    probe.selector.set(&selector, false);
    probe.feathers.set(&feathers, false);
    probe.feather.set(&feather, false);
    expectValidProgram(*resources().getTextureShader(&probe, 1.0f), {});

    // The generator family over a standard texture: its hosted texture's chain.
    qix::Class* generated = qix::findClass("ShaderBasedLayerGenerator(UniformTexture)");
    ASSERT_NE(generated, nullptr);
    EXPECT_FALSE(generated->isAbstract());
    EXPECT_EQ(generated->getBaseClass(), qix::findClass("ShaderBasedLayerGenerator"));
    EXPECT_EQ(generated->getClassAttribute("shader"), qix::findClass("UniformTexture"));
    const qix::Ref<qix::Object> made(generated->createObject());
    auto* generator = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(made.get());
    ASSERT_NE(generator, nullptr);
    kavel::Texture* hosted = generator->getShader();
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->getClass(), qix::findClass("UniformTexture"));
    expectValidProgram(*resources().getTextureShader(hosted, 1.0f), {});
}

// Modifiers pushed on colour draws over the whole target; dropped pixels
// keep the clear colour, kept ones the draw's colour (both stored
// premultiplied).
TEST_F(LayerShading, FragmentModifiersDropWhatTheirFormulasSayInPushOrder)
{
    kavel::AlphaTestFragmentModifier half, none;
    half.threshold.setValue(0.5, false);
    none.threshold.setValue(0.0, false);
    kavel::DashedFragmentModifier dashed;
    dashed.size.setSize(0.25, 0.25, false);
    kavel::HomogeneousClipFragmentModifier identity, tolerance;
    // Column 4 lands at -5e-7 and column 11 at 1 + 5e-7 (both within the
    // tolerance); row 4 at -3e-6 and row 11 at 1 + 3e-6 (both beyond).
    const double ax = (1.0 + 1e-6) / 0.875, ay = (1.0 + 6e-6) / 0.875;
    const glm::dmat4 placed =
        glm::scale(glm::translate(glm::dmat4(1.0), glm::dvec3(-5e-7 + 0.4375 * ax, -3e-6 + 0.4375 * ay, 0.0)),
                   glm::dvec3(ax, ay, 1.0));
    tolerance.inverseWindowMatrix.setMatrix(glm::mat4(placed));
    LayerShadingHalveAlpha halve;

    // The CPU side of each modifier at the normalised device position n.
    using Step = std::function<bool(glm::vec4 & color, glm::vec2 n)>;
    const auto alphaAt = [](float threshold) -> Step {
        return [threshold](glm::vec4& color, glm::vec2) { return !(color.a < threshold); };
    };
    const Step checker = [](glm::vec4&, glm::vec2 n) {
        const glm::ivec2 i((n + 1.0f) / (glm::vec2(0.25f) * 2.0f));
        return (i.x + i.y) % 2 != 0;
    };
    const auto clipBy = [](const glm::dmat4& m) -> Step {
        return [m](glm::vec4&, glm::vec2 n) {
            const glm::dvec4 hp = m * glm::dvec4(n, 0.0, 1.0);
            const glm::dvec2 p = glm::dvec2(hp) / hp.w;
            constexpr double epsilon = 1e-6;
            return !(p.x < -epsilon || p.y < -epsilon || p.x > 1.0 + epsilon || p.y > 1.0 + epsilon);
        };
    };
    const Step halving = [](glm::vec4& color, glm::vec2) {
        color.a *= 0.5f;
        return true;
    };
    const struct
    {
        const char* what;
        glm::vec4 color;
        std::vector<kavel::FragmentModifier*> modifiers;
        std::vector<Step> reference;
    } cases[] = {
        {"alpha 0.49 under a test at 0.5", {1.0f, 0.5f, 0.25f, 0.49f}, {&half}, {alphaAt(0.5f)}},
        {"alpha 0.5 under a test at 0.5", {1.0f, 0.5f, 0.25f, 0.5f}, {&half}, {alphaAt(0.5f)}},
        {"alpha 0 under a test at 0", {1.0f, 0.5f, 0.25f, 0.0f}, {&none}, {alphaAt(0.0f)}},
        {"dashed by quarters", {0.0f, 1.0f, 0.0f, 1.0f}, {&dashed}, {checker}},
        {"clipped by the identity", {0.0f, 0.0f, 1.0f, 1.0f}, {&identity}, {clipBy(glm::dmat4(1.0))}},
        {"clipped within the tolerance", {0.0f, 0.0f, 1.0f, 1.0f}, {&tolerance}, {clipBy(placed)}},
        {"halved, then tested", {1.0f, 1.0f, 1.0f, 0.8f}, {&halve, &half}, {halving, alphaAt(0.5f)}},
        {"tested, then halved", {1.0f, 1.0f, 1.0f, 0.8f}, {&half, &halve}, {alphaAt(0.5f), halving}},
        {"tested and dashed", {1.0f, 0.0f, 0.0f, 0.6f}, {&half, &dashed}, {alphaAt(0.5f), checker}},
    };
    const glm::vec4 clear(0.125f, 0.25f, 0.375f, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto pixels = drawFrame(shadingSide, shadingSide, clear, [&](kavel::ConcreteGraphicsRenderer& renderer) {
            // With no blending mode pushed a draw replaces: a fragment writes
            // its own colour.
            for (kavel::FragmentModifier* modifier : c.modifiers)
                renderer.pushFragmentModifier(*modifier);
            if (renderer.beginDraw(*resources().getUniformColorShader(c.color), nullptr))
            {
                renderer.drawQuad();
                renderer.endDraw();
            }
            for (size_t i = 0; i < c.modifiers.size(); ++i)
                renderer.popFragmentModifier();
        });
        sdkshadertest::expectPixels(
            pixels, shadingSide, shadingSide,
            [&](glm::vec2 p) {
                glm::vec4 color = c.color;
                for (const Step& step : c.reference)
                    if (!step(color, p * 2.0f - 1.0f))
                        return blendingtest::premultiplied(clear);
                return blendingtest::premultiplied(color);
            },
            1e-6f);
    }
    // What the references above stand for.
    glm::vec4 unused(0.0f);
    EXPECT_FALSE(checker(unused, {-0.9f, -0.9f})) << "the bottom-left cell is empty";
    EXPECT_TRUE(clipBy(glm::dmat4(1.0))(unused, {0.1f, 0.1f})) << "the top-right quarter stays";
    EXPECT_FALSE(clipBy(glm::dmat4(1.0))(unused, {-0.1f, 0.1f}));
    EXPECT_FALSE(clipBy(glm::dmat4(1.0))(unused, {0.1f, -0.1f}));
    EXPECT_FALSE(reportedAnError()) << reportText();
}

// The softness curve of both feather structures, on the CPU.
float smoothFeatherReference(float k, float exponent, float centralBrightness)
{
    k = std::clamp(k, 0.0f, 1.0f);
    if (k < 0.5f)
        return std::pow(2.0f * k, exponent) * centralBrightness;
    return 1.0f - (1.0f - centralBrightness) * std::pow(2.0f * (1.0f - k), exponent);
}

// The mask textures, a shape's signed distance and the parameter structures
// inside the test texture, drawn over the whole target.
TEST_F(LayerShading, MasksShapesAndStructuresAnswerTheirFormulasInsideATestTexture)
{
    LayerShadingMask quarter;
    quarter.value.setValue(0.25, false);
    quarter.size.width.setValue(7, false);
    quarter.size.height.setValue(5, false);
    kavel::FullMaskTexture full;
    full.opacity.setValue(0.3, false);
    kavel::NormalizeMaskTexture normalize;
    layertest::TestCanvasOwner owner;
    owner.canvas.resolution = {64.0f, 48.0f};
    const qix::Ref<qix::Object> shape(qix::findClass("ShaderBased2dShape(TestCircleSdf)")->createObject(&owner));
    auto* shaped = qix::Object::castTo<kavel::Shape2d>(shape.get());
    ASSERT_NE(shaped, nullptr);
    LayerShadingSelector selector;
    kavel::FeatherParameters feathers;
    kavel::FeatherParameter feather;
    LayerShadingProbe probe;
    probe.mask.set(&normalize, false);
    probe.shape.set(shaped->getShape2dSdf(), false);
    probe.selector.set(&selector, false);
    probe.feathers.set(&feathers, false);
    probe.feather.set(&feather, false);

    const auto mask = [&](kavel::Texture& under, double opacity, bool invert) {
        normalize.maskTexture.set(&under, true);
        normalize.opacity.setValue(opacity, true);
        normalize.invert.setValue(invert, true);
    };
    const auto curves = [&](double exponents, double brightness, double ownExponent, double ownBrightness) {
        feathers.exponent.setValue(exponents, true);
        feathers.centralBrightness.setValue(brightness, true);
        feather.exponent.setValue(ownExponent, true);
        feather.centralBrightness.setValue(ownBrightness, true);
    };
    const auto curvesAt = [](float e, float b, float ownE, float ownB) {
        return [=](glm::vec2 p) {
            const float k = 4.0f * p.x - 0.375f;
            return glm::vec4(smoothFeatherReference(k, e, b), smoothFeatherReference(k, ownE, ownB), 0.7f, 1.0f);
        };
    };
    const auto uniform = [](glm::vec4 v) { return [v](glm::vec2) { return v; }; };
    const struct
    {
        const char* what;
        int lookup;
        std::function<void()> setUp;
        std::function<glm::vec4(glm::vec2)> reference;
    } cases[] = {
        {"a mask of 0.25 at 0.8", 0, [&] { mask(quarter, 0.8, false); }, uniform({0.2f, 0.0f, 0.0f, 1.0f})},
        {"inverted", 0, [&] { mask(quarter, 0.8, true); }, uniform({0.6f, 0.0f, 0.0f, 1.0f})},
        {"over the full mask", 0, [&] { mask(full, 0.5, false); }, uniform({0.15f, 0.0f, 0.0f, 1.0f})},
        {"the mask's resolution", 1, [&] { mask(quarter, 0.8, false); }, uniform({7.0f, 5.0f, 0.0f, 1.0f})},
        {"the full mask's resolution", 1, [&] { mask(full, 0.5, false); }, uniform({0.0f, 0.0f, 0.0f, 1.0f})},
        {"a circle of 10 pixels", 2, [] {},
         [](glm::vec2 p) {
             const glm::vec2 resolution(64.0f, 48.0f);
             return glm::vec4(glm::length(p * resolution - resolution * 0.5f) - 10.0f, resolution, 1.0f);
         }},
        {"curves of exponent 2", 3, [&] { curves(2.0, 0.5, 2.0, 0.5); }, curvesAt(2.0f, 0.5f, 2.0f, 0.5f)},
        {"straight and steep curves", 3, [&] { curves(1.0, 0.5, 3.0, 0.2); }, curvesAt(1.0f, 0.5f, 3.0f, 0.2f)},
        {"the four sides", 4,
         [&] {
             // Unlinked, so that each side keeps its own value.
             feathers.link.setValue(qix::FrameSidesLink::none);
             feathers.top.setValue(0.125, true);
             feathers.bottom.setValue(0.25, true);
             feathers.left.setValue(0.5, true);
             feathers.right.setValue(1.0, true);
         },
         uniform({0.125f, 0.25f, 0.5f, 1.0f})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.setUp();
        probe.lookup.setValue(c.lookup, true);
        ASSERT_EQ(shaped->getShape2dSdf(), probe.shape.get());
        const auto pixels =
            drawFrame(shadingSide, probeHeight, glm::vec4(0.0f),
                      [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawTexture(&probe, 1.0); });
        sdkshadertest::expectPixels(pixels, shadingSide, probeHeight, c.reference, 1e-4f);
        if (juce::String(c.what) == "curves of exponent 2")
        {
            // k runs -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25 ... along the first row.
            const float expected[] = {0.0f, 0.0f, 0.125f, 0.5f, 0.875f, 1.0f, 1.0f};
            for (size_t i = 0; i < std::size(expected) && i < pixels.size(); ++i)
                EXPECT_NEAR(pixels[i].r, expected[i], 1e-5f) << "column " << i;
        }
    }
    EXPECT_FALSE(reportedAnError()) << reportText();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
