#include "KavelSDK/Layer/LayerPipelineTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <graphics/PixelFormat.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::PipelineExternalGenerator;
using layertest::PipelineGradient;
using layertest::PipelineGradientGenerator;
using layertest::PipelineModifier;
using layertest::PipelineUniformGenerator;

class LayerGenerators : public layertest::LayerPipelineTest
{
protected:
    // An external generator of a 1920 × 1080 source (width given) with a
    // homography extractor.
    qix::Ref<PipelineExternalGenerator> makeExternal(int sourceWidth = 1920)
    {
        qix::Ref<PipelineExternalGenerator> generator = layertest::makeDeclared<PipelineExternalGenerator>();
        generator->sourceResolution.width.setValue(sourceWidth, false);
        generator->sourceResolution.height.setValue(1080, false);
        placement = layertest::put<layertest::TreeTestPlacement>(generator->extractor);
        return generator;
    }
    void setExtractor(const glm::mat3& homography) { placement->homography.setMatrix(homography); }

    layertest::TreeTestPlacement* placement = nullptr;
};

glm::mat3 scaled(float x, float y)
{
    glm::mat3 m(1.0f);
    m[0][0] = x;
    m[1][1] = y;
    return m;
}

TEST_F(LayerGenerators, AnExtractorAtTheIdentityPassesTheSourceThroughAndAnyOtherCutsIt)
{
    const auto generator = makeExternal();
    glm::mat3 nearIdentity(1.0f);
    nearIdentity[1][0] = 1e-10f;
    nearIdentity[2][2] = 1.0f + 1e-10f;
    glm::mat3 slightlyOff(1.0f);
    slightlyOff[1][0] = 1e-6f;
    struct Case
    {
        const char* name;
        glm::mat3 homography;
        bool extracted;
    };
    const Case cases[] = {
        {"identity", glm::mat3(1.0f), false},
        {"within 1e-9", nearIdentity, false},
        {"1e-6 off", slightlyOff, true},
        {"half the width", scaled(0.5f, 1.0f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setExtractor(c.homography);
        kavel::Texture* texture = generator->getTexture();
        if (!c.extracted)
        {
            EXPECT_EQ(texture, &generator->source);
            continue;
        }
        auto* extracted = qix::Object::castTo<kavel::ExtractedTexture>(texture);
        ASSERT_NE(extracted, nullptr);
        EXPECT_EQ(extracted->texture.get(), &generator->source);
        EXPECT_EQ(extracted->transform.get(), placement->getTransform2d().get());
    }
    generator->extractor.set(nullptr, true);
    EXPECT_EQ(generator->getTexture(), &generator->source) << "no extractor";
}

TEST_F(LayerGenerators, TheInheritedResolutionIsTheExtractedPartOfTheSourceNamedAfterTheClass)
{
    glm::mat3 toInfinity(1.0f);
    toInfinity[0][2] = -1.0f; // w = 1 - x: the right corners go to infinity
    struct Case
    {
        const char* name;
        int sourceWidth;
        glm::mat3 homography;
        const char* sourceName;
        glm::ivec2 size;
    };
    const Case cases[] = {
        {"whole source", 1920, glm::mat3(1.0f), "Pipeline Image Resolution", {1920, 1080}},
        {"half width", 1920, scaled(0.5f, 1.0f), "Extracted Pipeline Image Resolution", {960, 1080}},
        {"half of 1001", 1001, scaled(0.5f, 1.0f), "Extracted Pipeline Image Resolution", {501, 1080}},
        // Held in range: the largest side a resolution declares, or nothing.
        {"corner at infinity", 1920, toInfinity, "Extracted Pipeline Image Resolution", {16384, 16384}},
        {"1e12 times", 1920, scaled(1e12f, 1e12f), "Extracted Pipeline Image Resolution", {16384, 16384}},
        {"all-zero homography", 1920, glm::mat3(0.0f), "Extracted Pipeline Image Resolution", {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto generator = makeExternal(c.sourceWidth);
        setExtractor(c.homography);
        generator->updateInheritedResolution();
        EXPECT_EQ(generator->resolution.sourceResolutionName.getValue(), c.sourceName);
        EXPECT_EQ(generator->resolution.sourceResolution.width.getValue(), c.size.x);
        EXPECT_EQ(generator->resolution.sourceResolution.height.getValue(), c.size.y);
        EXPECT_TRUE(generator->resolution.isInheriting());
        if (c.size.x != 0)
        {
            EXPECT_EQ(generator->getResolution(), glm::vec2(c.size));
        }
        EXPECT_EQ(generator->getSize(), glm::vec2(0.0f));
        EXPECT_EQ(generator->resolution.sourceResolutionCanvas.get(), generator.get());
    }

    // Without an extractor the whole source, under the plain name.
    const auto generator = makeExternal();
    generator->extractor.set(nullptr, true);
    generator->setSourceResolution(640, 360);
    EXPECT_EQ(generator->resolution.sourceResolutionName.getValue(), "Pipeline Image Resolution");
    EXPECT_EQ(generator->getResolution(), glm::vec2(640.0f, 360.0f));
}

TEST_F(LayerGenerators, APrototypeHeldByAClassObjectKeepsItsInheritedResolution)
{
    const auto generator = makeExternal();
    generator->setOwner(qix::findClass("PipelineExternalGenerator"));
    generator->updateInheritedResolution();
    EXPECT_EQ(generator->resolution.sourceResolutionName.getValue(), "Inherited Resolution");
    EXPECT_EQ(generator->resolution.sourceResolution.width.getValue(), 0);
    EXPECT_EQ(generator->resolution.sourceResolutionCanvas.get(), nullptr);
    generator->setOwner(nullptr);
}

TEST_F(LayerGenerators, TheSourceFormatSetsTheAlphaLayerAndAnInterpreterThatReadsIt)
{
    const auto interpreterClass = [](const PipelineExternalGenerator& g) {
        const kavel::AlphaInterpreter* held = g.getAlphaInterpreter();
        return held != nullptr ? held->getClassName() : juce::String("none");
    };
    const graphics::PixelFormat opaque = graphics::PixelFormat::createStandard(false);
    graphics::PixelFormat straight = graphics::PixelFormat::createStandard(true);
    straight.setFlag(graphics::PixelFormat::premultipliedFlag, false);
    const graphics::PixelFormat premultiplied = graphics::PixelFormat::createStandard(true);

    const auto generator = makeExternal();
    ASSERT_EQ(interpreterClass(*generator), "StraightAlphaInterpreter") << "the declared default";
    const kavel::AlphaInterpreter* initial = generator->getAlphaInterpreter();
    generator->updateAlphaFromFormat(straight);
    EXPECT_TRUE(generator->alphaLayer.getValue());
    EXPECT_EQ(generator->getAlphaInterpreter(), initial) << "it matches already";

    generator->updateAlphaFromFormat(premultiplied);
    EXPECT_EQ(interpreterClass(*generator), "PremultipliedAlphaInterpreter");

    const kavel::AlphaInterpreter* kept = generator->getAlphaInterpreter();
    generator->updateAlphaFromFormat(opaque);
    EXPECT_FALSE(generator->alphaLayer.getValue());
    EXPECT_EQ(generator->getAlphaInterpreter(), kept) << "left alone without alpha";
    EXPECT_FALSE(generator->isVariableVisible(&generator->interpretAlpha)) << "shown only for alpha";

    // An interpreter the user enabled is the user's.
    generator->interpretAlpha.setEnabled(true);
    generator->updateAlphaFromFormat(straight);
    EXPECT_EQ(generator->getAlphaInterpreter(), kept);
    EXPECT_TRUE(generator->isVariableVisible(&generator->interpretAlpha));

    kavel::ImageResolution size(320, 200);
    generator->setSourceResolutionAndFormat(size, opaque);
    EXPECT_EQ(generator->sourceResolution.width.getValue(), 320);
    EXPECT_FALSE(generator->alphaLayer.getValue());
}

TEST_F(LayerGenerators, EnablingAlphaInterpretationMakesTheStraightInterpreterPremultiplied)
{
    const auto generator = makeExternal();
    const uint64_t before = generator->getChangeCount();
    generator->interpretAlpha.setEnabled(true);
    ASSERT_NE(generator->getAlphaInterpreter(), nullptr);
    EXPECT_EQ(generator->getAlphaInterpreter()->getClassName(), "PremultipliedAlphaInterpreter");
    EXPECT_NE(generator->getChangeCount(), before);

    const kavel::AlphaInterpreter* premultiplied = generator->getAlphaInterpreter();
    generator->interpretAlpha.setEnabled(false);
    EXPECT_EQ(generator->getAlphaInterpreter(), premultiplied) << "disabling keeps it";
    generator->interpretAlpha.setEnabled(true);
    EXPECT_EQ(generator->getAlphaInterpreter(), premultiplied) << "one of that class already stays";
}

TEST_F(LayerGenerators, AnOlderCheckerboardsColoursLoadUnderTheirNewNames)
{
    // The plug-in's checkerboard, whose class name the module compares.
    const qix::Ref<kavel::CheckerBoardTexture> colours(new kavel::CheckerBoardTexture());
    if (colours->getVariableByName("oddColor") == nullptr || colours->getVariableByName("evenColor") == nullptr)
        GTEST_SKIP() << "the layer plug-in's checkerboard has no colours yet";
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(
        context,
        "'ShaderBasedLayerGenerator(CheckerBoardTexture) {beginColor = {red = 1., green = 0., blue = 0., "
        "alpha = 1.}, endColor = {red = 0., green = 0., blue = 1., alpha = 1.}}",
        "test");
    ASSERT_NE(state, nullptr);
    const qix::Ref<qix::Object> made(qix::findClass("ShaderBasedLayerGenerator(CheckerBoardTexture)")->createObject());
    auto* generator = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(made.get());
    ASSERT_NE(generator, nullptr);
    generator->loadFromState(context, *state);
    auto* board = dynamic_cast<kavel::CheckerBoardTexture*>(generator->getShader());
    ASSERT_NE(board, nullptr);
    const struct
    {
        const char* name;
        juce::Colour colour;
    } expected[] = {{"oddColor", juce::Colours::red}, {"evenColor", juce::Colours::blue}};
    for (const auto& e : expected)
    {
        auto* loaded = dynamic_cast<qix::ColorWithAlpha*>(board->getVariableByName(e.name));
        ASSERT_NE(loaded, nullptr) << e.name;
        EXPECT_EQ(loaded->toFrameworkColour(), e.colour) << e.name;
    }
}

TEST_F(LayerGenerators, AnOlderGradientsColoursLoadIntoTheGeneratorsGradientWhenItHasOne)
{
    qix::ExecutionContext context;
    const qix::StatePtr state =
        qix::State::parse(context,
                          "'PipelineGradientGenerator {beginColor = {red = 1., green = 0., blue = 0., alpha = 1.}, "
                          "endColor = {red = 0., green = 0., blue = 1., alpha = 1.}}",
                          "test");
    ASSERT_NE(state, nullptr);
    for (const bool withGradient : {true, false})
    {
        SCOPED_TRACE(withGradient ? "with a gradient" : "without a gradient");
        const qix::Ref<PipelineGradientGenerator> generator = layertest::makeDeclared<PipelineGradientGenerator>();
        ASSERT_NE(generator.get(), nullptr);
        if (withGradient)
            generator->gradient.set(new PipelineGradient(), false);
        EXPECT_TRUE(generator->loadFromState(context, *state)) << "unknown names are only warned of";
        if (!withGradient)
        {
            EXPECT_EQ(generator->gradient.get(), nullptr);
            continue;
        }
        ASSERT_NE(generator->gradient.get(), nullptr);
        EXPECT_EQ(generator->gradient->beginColor.toFrameworkColour(), juce::Colours::red);
        EXPECT_EQ(generator->gradient->endColor.toFrameworkColour(), juce::Colours::blue);
    }
}

TEST_F(LayerGenerators, AShaderBasedGeneratorShowsItsTextureAtItsResolutionOrNothing)
{
    const qix::Ref<qix::Object> made(qix::findClass("ShaderBasedLayerGenerator(CheckerBoardTexture)")->createObject());
    auto* generator = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(made.get());
    ASSERT_NE(generator, nullptr);
    generator->resolution.setResolution(300, 200);
    auto* board = dynamic_cast<kavel::CheckerBoardTexture*>(generator->getTexture());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->resolution.width.getValue(), 300);
    EXPECT_EQ(board->resolution.height.getValue(), 200);

    // A class naming no texture: no picture, and the status says why.
    const qix::Ref<qix::Object> wrong(qix::findClass("ShaderBasedLayerGenerator(Percentage)")->createObject());
    auto* noTexture = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(wrong.get());
    ASSERT_NE(noTexture, nullptr);
    EXPECT_EQ(noTexture->getTexture(), nullptr);
    EXPECT_EQ(noTexture->updateTexture(), nullptr);
    EXPECT_TRUE(noTexture->status.getMessage().contains("Percentage")) << noTexture->status.getMessage();
}

TEST_F(LayerGenerators, TheOutputIsTheSameObjectEveryFrameAndFallsBackToTheOwnPicture)
{
    const qix::Ref<PipelineUniformGenerator> generator(new PipelineUniformGenerator());
    EXPECT_EQ(generator->getShaderObject(), generator->getOutputTexture());
    kavel::Texture* first = generator->updateTexture();
    ASSERT_EQ(first, generator->getOutputTexture());
    auto* output = qix::Object::castTo<kavel::DecoratorTexture>(first);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->getClassName(), "HelpersTexture");
    EXPECT_EQ(output->texture.get(), &generator->picture);
    // Outside a rendering context there is no frame to update for.
    EXPECT_EQ(generator->updates, 0);
    EXPECT_TRUE(generator->isLoaded()) << "preloaded on demand";

    kavel::UniformTexture modified;
    PipelineModifier* modifier = layertest::append<PipelineModifier>(generator->modifiers);
    modifier->passThrough = false;
    modifier->answer = &modified;
    EXPECT_EQ(generator->updateTexture(), first);
    EXPECT_EQ(output->texture.get(), &modified);

    // Its only modifier fails: its own picture, unmodified.
    modifier->answer = nullptr;
    EXPECT_EQ(generator->updateTexture(), first);
    EXPECT_EQ(output->texture.get(), &generator->picture);

    generator->withPicture = false;
    EXPECT_EQ(generator->updateTexture(), nullptr);
    EXPECT_EQ(generator->getTimingDepth(), 0);
}

TEST_F(LayerGenerators, ConvertingKeepsTheModifierStack)
{
    const qix::Ref<PipelineUniformGenerator> source(new PipelineUniformGenerator());
    PipelineModifier* a = layertest::append<PipelineModifier>(source->modifiers);
    PipelineModifier* b = layertest::append<PipelineModifier>(source->modifiers);
    const qix::Ref<PipelineExternalGenerator> target(new PipelineExternalGenerator());
    layertest::append<PipelineModifier>(target->modifiers);
    ASSERT_TRUE(target->canConvertFrom(*source));
    EXPECT_FALSE(target->canConvertFrom(*a));
    target->convertFrom(*source);
    ASSERT_EQ(target->modifiers.size(), 2);
    EXPECT_EQ(target->modifiers[0], a);
    EXPECT_EQ(target->modifiers[1], b);
    EXPECT_EQ(a->getOwner(), &target->modifiers);
}

TEST_F(LayerGenerators, AGeneratorAnswersTheQualityOfItsCompositionAndIsFoundInItsHolder)
{
    layertest::LayerTree tree;
    EXPECT_EQ(tree.generator->getRenderingQuality(), &tree.compo->processor.quality);
    EXPECT_EQ(tree.external->getRenderingQuality(), &tree.compo->processor.quality);
    PipelineUniformGenerator loose;
    EXPECT_EQ(loose.getRenderingQuality(), nullptr);
    EXPECT_EQ(loose.getDefaultClass(), qix::findClass("UniformLayerGenerator"));
    EXPECT_NE(loose.getDefaultClass(), nullptr);

    const qix::Ref<layertest::PipelineGeneratorHolder> holder(new layertest::PipelineGeneratorHolder());
    layertest::put<PipelineUniformGenerator>(holder->other);
    EXPECT_EQ(kavel::findLayerGenerator(holder.get()), nullptr) << "the held pointer is empty";
    auto* held = layertest::put<PipelineUniformGenerator>(holder->held);
    EXPECT_EQ(kavel::findLayerGenerator(holder.get()), held);
    EXPECT_EQ(kavel::findLayerGenerator(held), held);
    EXPECT_EQ(kavel::findLayerGenerator(tree.layer), tree.generator);
    EXPECT_EQ(kavel::findLayerGenerator(nullptr), nullptr);
}

TEST_F(LayerGenerators, AConfigurableGeneratorInheritsFromItsResolutionSource)
{
    const auto makeBoard = []() {
        return qix::Ref<kavel::ShaderBasedLayerGenerator>(qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(
            qix::findClass("ShaderBasedLayerGenerator(CheckerBoardTexture)")->createObject()));
    };
    const kavel::FrameInformation frame;

    // Outside everything: no source, no size.
    const auto loose = makeBoard();
    ASSERT_TRUE(loose);
    loose->preUpdate(frame);
    EXPECT_EQ(loose->resolution.sourceResolutionName.getValue(), " Resolution");
    EXPECT_EQ(loose->getSize(), glm::vec2(0.0f));

    layertest::LayerTree tree;
    const auto held = makeBoard();
    kavel::ShaderBasedLayerGenerator* generator = held.get();
    tree.layer->generator.set(generator, true);
    generator->preUpdate(frame);
    EXPECT_EQ(generator->resolution.sourceResolutionName.getValue(), "Parent Compo Resolution");
    EXPECT_EQ(generator->resolution.sourceResolutionCanvas.get(), tree.compo.get());
    EXPECT_EQ(generator->getResolution(), glm::vec2(1920.0f, 1080.0f));
    EXPECT_EQ(generator->getSize(), tree.compo->getSize());
}

TEST(LayerRays, RaysRunFromTheirStartThroughTheirEndInEverySpace)
{
    const kavel::Ray standard;
    EXPECT_EQ(standard.start, glm::vec3(0.0f));
    EXPECT_EQ(standard.end, glm::vec3(0.0f, 0.0f, 1.0f));

    const kavel::Ray ray = kavel::makeRay({1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -2.0f});
    EXPECT_EQ(ray.end, glm::vec3(1.0f, 2.0f, 1.0f));
    const glm::mat4 placed = glm::scale(glm::translate(glm::mat4(1.0f), {10.0f, 0.0f, 0.0f}), glm::vec3(2.0f));
    const kavel::Ray moved = kavel::transformRay(ray, placed);
    EXPECT_EQ(moved.start, glm::vec3(12.0f, 4.0f, 6.0f));
    EXPECT_EQ(moved.end, glm::vec3(12.0f, 4.0f, 2.0f));
    const kavel::Ray local = kavel::transformRayByInverse(moved, placed);
    EXPECT_NEAR(glm::distance(local.start, ray.start), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(local.end, ray.end), 0.0f, 1e-5f);
    // Projective: divided by w.
    glm::mat4 halving(1.0f);
    halving[3][3] = 2.0f;
    EXPECT_EQ(kavel::transformRay(ray, halving).start, glm::vec3(0.5f, 1.0f, 1.5f));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
