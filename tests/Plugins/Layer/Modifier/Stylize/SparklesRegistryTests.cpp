// The sparkles classes as the registry declares them: the modifier's
// parameters are the embedded objects' members with the modifier's own
// defaults, stored and loaded as the modifier's, under its older name too;
// and the programs of its three shaders, the geometry stage among them,
// pass the reference compiler.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"
#include "Plugins/Layer/Modifier/Stylize/SparklesTestSupport.h"

#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace sparklestest;

// The state text of a member, to compare values of any kind.
juce::String stateText(const qix::Object& object)
{
    const qix::StatePtr state = object.exportToState(false);
    return state != nullptr ? state->toString() : juce::String("<none>");
}

// A member of the class loaded from a literal, as a declared default is.
template <class T>
juce::String literalText(const char* literal)
{
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, literal, "test");
    T value;
    if (state != nullptr)
        value.loadFromState(context, *state);
    return stateText(value);
}

class SparklesRegistry : public SparklesBed
{
};

TEST_F(SparklesRegistry, TheModifierOffersTheEmbeddedMembersWithDefaultsOfItsOwn)
{
    const sdktest::MemberRow modifierRows[] = {{"precision", "Precision2d"},
                                               {"attractionIterations", "PositiveInteger"},
                                               {"attractionStep", "Percentage"},
                                               {"intensityThreshold", "Percentage"},
                                               {"size", "Canvas2dSize"},
                                               {"sizeFunction", "OwnedPointer(VertexMask)"},
                                               {"lightness", "Percentage"},
                                               {"sourceLevel", "Percentage"},
                                               {"sprites", "OwnedVector(LayerGenerator)"}};
    const sdktest::MemberRow geometryRows[] = {{"size", "Canvas2dSize"},
                                               {"texture", "WeakPointer(Texture)"},
                                               {"attractionIterations", "PositiveInteger"},
                                               {"attractionStep", "Percentage"},
                                               {"intensityThreshold", "Percentage"},
                                               {"sizeFunction", "OwnedPointer(VertexMask)"}};
    const sdktest::MemberRow fragmentRows[] = {{"textures", "Selection(Texture)"}, {"lightness", "Percentage"}};
    const sdktest::MemberRow finalRows[] = {{"inputTexture", "WeakPointer(Texture)"},
                                            {"maskTexture", "WeakPointer(Texture)"},
                                            {"sparklesTexture", "WeakPointer(Texture)"},
                                            {"sourceLevel", "Percentage"}};
    struct Table
    {
        const char* className;
        std::span<const sdktest::MemberRow> rows;
    };
    for (const Table& t :
         {Table{"SparklesLayerModifier", modifierRows}, Table{"SparklesGeometryShader", geometryRows},
          Table{"SparklesFragmentColorShader", fragmentRows}, Table{"SparklesFinalTexture", finalRows}})
    {
        SCOPED_TRACE(t.className);
        qix::Class* c = qix::findClass(t.className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, t.rows, c->getBaseClass()->getNumVariables());
    }

    // A new modifier in a layer of 33 pixels.
    const qix::Ref<stylizetest::CanvasTestGenerator> host =
        layerplugintest::makeByName<stylizetest::CanvasTestGenerator>("CanvasTestGenerator");
    ASSERT_NE(host.get(), nullptr);
    host->side = glm::vec2(33.0f);
    auto* sparkles = append<kavel::SparklesLayerModifier>(host->modifiers, "SparklesLayerModifier");
    ASSERT_NE(sparkles, nullptr);
    kavel::SparklesGeometryShader& shader = sparkles->getGeometryShader();
    const struct
    {
        const char* name;
        qix::Object* member;
    } offered[] = {{"precision", &sparkles->getPlane().precision},
                   {"attractionIterations", &shader.attractionIterations},
                   {"attractionStep", &shader.attractionStep},
                   {"intensityThreshold", &shader.intensityThreshold},
                   {"size", &shader.size},
                   {"sizeFunction", &shader.sizeFunction},
                   {"lightness", &sparkles->getFragmentShader().lightness},
                   {"sourceLevel", &sparkles->getFinalTexture().sourceLevel},
                   {"sprites", &sparkles->sprites}};
    for (const auto& o : offered)
    {
        EXPECT_EQ(sparkles->getVariableByName(o.name), o.member) << o.name;
        EXPECT_EQ(o.member->getOwner(), sparkles) << o.name;
    }
    EXPECT_EQ(sparkles->getPlane().precision.x.getValue(), 100);
    EXPECT_EQ(sparkles->getPlane().precision.y.getValue(), 100);
    EXPECT_EQ(shader.attractionIterations.getValue(), 10);
    EXPECT_DOUBLE_EQ(shader.attractionStep.getValue(), 0.1);
    EXPECT_DOUBLE_EQ(shader.intensityThreshold.getValue(), 0.5);
    EXPECT_NEAR(shader.size.getSize().x, 1.0f / 33.0f, 1e-7f);
    EXPECT_NEAR(shader.size.getSize().y, 1.0f / 33.0f, 1e-7f);
    ASSERT_NE(shader.sizeFunction.get(), nullptr);
    EXPECT_EQ(shader.sizeFunction->getClassName(), "RandomVertexMask");
    EXPECT_DOUBLE_EQ(sparkles->getFragmentShader().lightness.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(sparkles->getFinalTexture().sourceLevel.getValue(), 1.0);
    ASSERT_EQ(sparkles->sprites.size(), 1);
    kavel::LayerGenerator* gradient = sparkles->sprites[0];
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getClassName(), "RadialGradientLayerGenerator");
    // White, opaque in the middle and transparent at the corners.
    kavel::Texture* sprite = gradient->updateTexture();
    ASSERT_NE(sprite, nullptr);
    const Picture drawn = renderTexture(sprite, 33, 33);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(33 * 33));
    const glm::vec4 centre = drawn[static_cast<size_t>(16 * 33 + 16)];
    EXPECT_NEAR(centre.a, 1.0f, 0.1f);
    EXPECT_NEAR(centre.r, centre.a, 1e-3f);
    EXPECT_NEAR(centre.g, centre.a, 1e-3f);
    EXPECT_NEAR(centre.b, centre.a, 1e-3f);
    EXPECT_LT(drawn[0].a, 0.1f);

    // The embedded classes alone keep their own defaults.
    const qix::Ref<kavel::SparklesGeometryShader> alone =
        layerplugintest::makeByName<kavel::SparklesGeometryShader>("SparklesGeometryShader");
    ASSERT_NE(alone.get(), nullptr);
    EXPECT_EQ(stateText(alone->size),
              literalText<kavel::Canvas2dSize>("{width=16.0, height=16.0, linked=True, unit=\"pixels\"}"));
    const qix::Ref<kavel::PlaneGeometry> plane = layerplugintest::makeByName<kavel::PlaneGeometry>("PlaneGeometry");
    ASSERT_NE(plane.get(), nullptr);
    EXPECT_EQ(plane->precision.x.getValue(), 10);
    EXPECT_EQ(plane->precision.y.getValue(), 10);
    host->modifiers.clear(false);
}

TEST_F(SparklesRegistry, ItsParametersAreStoredAsItsOwnAndItsOlderNameLoadsAsIt)
{
    const qix::Ref<kavel::SparklesLayerModifier> made =
        layerplugintest::makeByName<kavel::SparklesLayerModifier>("SparklesLayerModifier");
    ASSERT_NE(made.get(), nullptr);
    made->getPlane().precision.x.setValue(6, true);
    made->getPlane().precision.y.setValue(6, true);
    made->getGeometryShader().intensityThreshold.setValue(0.25, true);
    made->getFragmentShader().lightness.setValue(0.75, true);
    const qix::StatePtr saved = made->exportToState(false);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->findVariable("intensityThreshold"), nullptr) << saved->toString();
    ASSERT_NE(saved->findVariable("sizeFunction"), nullptr) << saved->toString();

    qix::ExecutionContext context;
    const qix::Ref<kavel::SparklesLayerModifier> again =
        layerplugintest::makeByName<kavel::SparklesLayerModifier>("SparklesLayerModifier");
    ASSERT_NE(again.get(), nullptr);
    again->loadFromState(context, *saved);
    EXPECT_EQ(again->getPlane().precision.x.getValue(), 6);
    EXPECT_DOUBLE_EQ(again->getGeometryShader().intensityThreshold.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(again->getFragmentShader().lightness.getValue(), 0.75);
    ASSERT_NE(again->getGeometryShader().sizeFunction.get(), nullptr);
    EXPECT_EQ(again->sprites.size(), 1);

    const qix::StatePtr older =
        qix::State::parse(context, "=> 'BokehLayerModifier {intensityThreshold = 0.3, lightness = 0.5}", "test");
    ASSERT_NE(older, nullptr);
    ASSERT_NE(older->getPointedState(), nullptr);
    EXPECT_EQ(older->getPointedState()->getUpgradedClass(), kavel::SparklesLayerModifier::getStaticClass());
    qix::OwnedPointer<kavel::LayerModifier> holder;
    holder.loadFromState(context, *older);
    auto* loaded = dynamic_cast<kavel::SparklesLayerModifier*>(holder.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_DOUBLE_EQ(loaded->getGeometryShader().intensityThreshold.getValue(), 0.3);
    EXPECT_DOUBLE_EQ(loaded->getFragmentShader().lightness.getValue(), 0.5);
}

// The renderer's programs of the sparkles: the vertex stage that feeds a
// geometry stage, the geometry shader, and the additive blend's fragment
// stage over the sprite shader; then the final texture drawn full-frame.
class SparklesShaderProgram : public modifiertest::ModifierShaderProgram
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createToolLibrary), nullptr);
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createNodeLibrary), nullptr);
        ModifierShaderProgram::addLibraries(top);
    }

    juce::String generateFeedingGeometry(qix::Object& object)
    {
        const auto signature = gpu().createProgramSignature(&object, kglsl::VertexStage, true, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(kglsl::VertexStage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }
};

TEST_F(SparklesShaderProgram, TheGeometrySpriteAndFinalProgramsValidate)
{
    expectSourcesRegistered({"SparklesGeometryShader", "SparklesFragmentColorShader", "SparklesFinalTexture"});
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    auto* sparkles = append<kavel::SparklesLayerModifier>(modifiers, "SparklesLayerModifier");
    ASSERT_NE(sparkles, nullptr);
    // Without context it wires its blocks and draws nothing.
    EXPECT_EQ(sparkles->modify({&input.texture, nullptr, &canvas}), nullptr);
    kavel::SparklesGeometryShader& geometry = sparkles->getGeometryShader();
    ASSERT_EQ(geometry.texture.get(), &sparkles->getApplyMaskTexture());
    ASSERT_EQ(sparkles->getFragmentShader().textures.size(), 1) << "the default radial gradient";

    kavel::GraphicsRendererWithGSVertexShader feeding;
    kavel::StraightBlendFragmentShader additive;
    additive.colorShader.set(&sparkles->getFragmentShader(), false);
    const juce::String vertexText = generateFeedingGeometry(feeding);
    const juce::String geometryText = generate(geometry, kglsl::GeometryStage);
    const juce::String fragmentText = generate(additive, kglsl::FragmentStage);
    const juce::String all = juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
    ASSERT_TRUE(vertexText.isNotEmpty()) << all;
    ASSERT_TRUE(geometryText.isNotEmpty()) << all;
    ASSERT_TRUE(fragmentText.isNotEmpty()) << all;
    const auto validation = glslangtest::validateGlsl({{vertexText.toStdString(), "vert"},
                                                       {geometryText.toStdString(), "geom"},
                                                       {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << geometryText;
    additive.colorShader.set(nullptr, false);

    // The final texture over the sprite target of a draw.
    kavel::FrameBufferRenderer target;
    target.initialize(&gpu(), nullptr, "sparkles test target", false);
    target.setResolution(16, 9);
    target.parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                           graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                           true, true, 0);
    ASSERT_TRUE(target.bindFrameBuffer());
    target.beginRender(glm::vec4(0.0f), false);
    target.endRender(-1);
    ASSERT_FALSE(target.outputTextures.empty());
    kavel::SparklesFinalTexture& final = sparkles->getFinalTexture();
    final.inputTexture.set(&input.texture, false);
    final.maskTexture.set(sparkles->getApplyMaskTexture().maskTexture.get(), false);
    final.sparklesTexture.set(target.outputTextures[0].get(), false);
    ASSERT_NE(final.maskTexture.get(), nullptr);
    validate("final", &final);
    final.sparklesTexture.set(nullptr, false);
    target.release();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
