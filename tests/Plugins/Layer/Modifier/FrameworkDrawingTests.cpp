// The framework's position and modified-texture modifiers and its mixing
// textures drawn on the common test bed, through test blocks and a test
// transform, against their formulas on the CPU.

#include "Plugins/Layer/Modifier/ModifierReference.h"
#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/VariableDependencies.h>
#include <qix/state/History.h>
#include <qix/state/ObjectSpace.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace ref = modifierreference;
using modifiertest::ModifierDrawing;

class FrameworkDrawing : public ModifierDrawing
{
protected:
    static void setColour(kavel::UniformTexture& texture, const glm::vec4& c)
    {
        texture.color.setValue(c.r, c.g, c.b, c.a);
    }
};

TEST_F(FrameworkDrawing, AMaskMixedTextureMixesItsTwoTexturesByTheMaskAndTheSourceLevel)
{
    const glm::vec4 first(0.2f, 0.4f, 0.6f, 1.0f), second(0.5f, 0.25f, 0.125f, 1.0f);
    kavel::UniformTexture one, two, mask;
    setColour(one, first);
    setColour(two, second);
    kavel::MaskMixedTexture mixed;
    mixed.inputTexture1.set(&one, false);
    mixed.inputTexture2.set(&two, false);
    mixed.maskTexture.set(&mask, false);
    struct Case
    {
        float mask, sourceLevel;
        glm::vec4 expected;
    };
    const Case cases[] = {{0.0f, 0.0f, first},
                          {1.0f, 0.0f, second},
                          {1.0f, 0.5f, second + 0.5f * first},
                          {0.25f, 0.0f, 0.25f * second + 0.75f * first},
                          {0.5f, 0.25f, 0.5f * second + 0.75f * first}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << ", source level " << c.sourceLevel);
        setColour(mask, {c.mask, 0.0f, 0.0f, 1.0f});
        mixed.sourceLevel.setValue(c.sourceLevel, false);
        EXPECT_EQ(ref::maskMixed(first, second, c.mask, c.sourceLevel), c.expected);
        EXPECT_TRUE(near(renderTexture(&mixed, 1), ModifierDrawing::premultiplied({c.expected})));
    }
    EXPECT_DOUBLE_EQ(kavel::MaskMixedTexture::getStaticClass()->getRealAttribute("baseLookupCost", 1.0), 0.7);
}

TEST_F(FrameworkDrawing, ASimpleModifiedTextureMixesItsInputWithItsTextureByTheMask)
{
    const glm::vec4 input(0.2f, 0.4f, 0.6f, 1.0f), ready(0.9f, 0.1f, 0.3f, 0.5f);
    kavel::UniformTexture in, made, mask;
    setColour(in, input);
    setColour(made, ready);
    kavel::SimpleModifiedTexture simple;
    simple.inputTexture.set(&in, false);
    simple.modifiedTexture.set(&made, false);
    simple.maskTexture.set(&mask, false);
    for (const float m : {0.0f, 0.25f, 1.0f})
    {
        SCOPED_TRACE(m);
        setColour(mask, {m, 0.0f, 0.0f, 1.0f});
        EXPECT_TRUE(near(renderTexture(&simple, 1), premultiplied({ref::simpleModified(input, ready, m)})));
    }
}

const std::vector<glm::vec4> someColours = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f}, {0.2f, 0.3f, 0.4f, 0.5f}, {0.6f, 0.05f, 0.95f, 0.25f}};

TEST_F(FrameworkDrawing, AModifiedTextureShowsItsInputExactlyWhereTheMaskIsZeroAndIsEvaluatedElsewhere)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    auto* modifier =
        append<kavel::ModifiedTextureLayerModifier>(modifiers, "ModifiedTextureLayerModifier(MarkerModifiedTexture)");
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->getShaderIfMade(), nullptr);
    modifiertest::FloatColourTexture alone(gpu(), someColours);
    const std::vector<glm::vec4> input = renderTexture(&alone.texture, static_cast<int>(someColours.size()));

    modifier->intensity.setValue(0.0, false);
    const std::vector<glm::vec4> zero = modifyColours(modifiers, someColours);
    ASSERT_EQ(zero.size(), input.size());
    for (size_t k = 0; k < input.size(); ++k)
        EXPECT_EQ(zero[k], input[k]) << "texel " << k;
    ASSERT_NE(modifier->getShaderIfMade(), nullptr);
    EXPECT_EQ(modifier->getShaderIfMade()->getClass(), qix::findClass("MarkerModifiedTexture"));

    // The block ignores the intensity: wherever it is evaluated, its marker.
    for (const double intensity : {0.5, 1.0})
    {
        SCOPED_TRACE(intensity);
        modifier->intensity.setValue(intensity, false);
        const std::vector<glm::vec4> marked(someColours.size(), glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_TRUE(near(modifyColours(modifiers, someColours), marked));
    }
}

// A mask that changes from texel to texel takes the two sides of the test
// within one block of fragments: each texel still shows the input exactly
// where its own mask is 0 and the block wherever it is not.
TEST_F(FrameworkDrawing, TexelByTexelAModifiedTextureShowsItsInputWhereItsMaskIsZeroAndItsBlockElsewhere)
{
    const std::vector<glm::vec4> colours = {someColours[0], someColours[1], someColours[2], someColours[3],
                                            someColours[3], someColours[2], someColours[1], someColours[0]};
    const std::vector<float> maskValues = {0.0f, 1.0f, 0.0f, 0.5f, 0.25f, 0.0f, 0.0f, 1.0f};
    std::vector<glm::vec4> maskTexels;
    for (const float m : maskValues)
        maskTexels.emplace_back(m, 0.0f, 0.0f, 1.0f);
    const auto block = layerplugintest::makeByName<kavel::ModifiedTexture>("MarkerModifiedTexture");
    ASSERT_NE(block.get(), nullptr);
    modifiertest::FloatColourTexture input(gpu(), colours), mask(gpu(), maskTexels);
    const int width = static_cast<int>(colours.size());
    const std::vector<glm::vec4> alone = renderTexture(&input.texture, width);
    block->inputTexture.set(&input.texture, false);
    block->maskTexture.set(&mask.texture, false);
    const std::vector<glm::vec4> drawn = renderTexture(block.get(), width);
    ASSERT_EQ(drawn.size(), alone.size());
    for (size_t k = 0; k < drawn.size(); ++k)
    {
        SCOPED_TRACE(testing::Message() << "texel " << k << ", mask " << maskValues[k]);
        if (maskValues[k] == 0.0f)
            EXPECT_EQ(drawn[k], alone[k]);
        else
            EXPECT_TRUE(near({drawn[k]}, {glm::vec4(1.0f, 0.0f, 1.0f, 1.0f)}));
    }
    block->inputTexture.set(nullptr, false);
    block->maskTexture.set(nullptr, false);
}

TEST_F(FrameworkDrawing, AModifiedTextureModifierAnswersNoneWithoutInputOrBlock)
{
    kavel::SimpleCanvas canvas;
    canvas.resolution = {4.0f, 1.0f};
    const auto marker = layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>(
        "ModifiedTextureLayerModifier(MarkerModifiedTexture)");
    ASSERT_NE(marker.get(), nullptr);
    EXPECT_EQ(marker->modify({nullptr, nullptr, &canvas}), nullptr);
    // Over the abstract block there is no hosted texture to answer.
    const auto abstract = layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>(
        "ModifiedTextureLayerModifier(ModifiedTexture)");
    ASSERT_NE(abstract.get(), nullptr);
    kavel::UniformTexture input;
    EXPECT_EQ(abstract->modify({&input, nullptr, &canvas}), nullptr);
    EXPECT_EQ(abstract->getShaderIfMade(), nullptr);
}

TEST_F(FrameworkDrawing, ABlocksInputLookupsMultiplyItsInputsCost)
{
    modifiertest::CostSixTexture input;
    struct Case
    {
        const char* block;
        double cost;
    };
    // The block's own cost is 1; the input's 6 counts once per lookup.
    const Case cases[] = {{"MarkerModifiedTexture", 1.0 + 6.0}, {"NineTapModifiedTexture", 1.0 + 9.0 * 6.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.block);
        const auto block = layerplugintest::makeByName<kavel::ModifiedTexture>(c.block);
        ASSERT_NE(block.get(), nullptr);
        block->inputTexture.set(&input, false);
        EXPECT_DOUBLE_EQ(block->getLookupCost(), c.cost);
        // Retargeted, the same count applies to the new input.
        modifiertest::CostSixAndAHalfTexture other;
        block->inputTexture.set(&other, false);
        EXPECT_DOUBLE_EQ(block->getLookupCost(), c.cost + (c.cost - 1.0) / 6.0 * 0.5);
        block->inputTexture.set(nullptr, false);
    }
}

// The probe row: texel i holds its own coordinate (i + 0.5) / 16.
std::vector<glm::vec4> probeRow()
{
    std::vector<glm::vec4> texels;
    for (int i = 0; i < 16; ++i)
        texels.emplace_back((i + 0.5f) / 16.0f, 0.5f, 0.0f, 1.0f);
    return texels;
}

TEST_F(FrameworkDrawing, AShaderPositionModifierReadsItsInputWhereItsTransformSendsEachPoint)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    auto* modifier =
        append<kavel::ShaderPositionLayerModifier>(modifiers, "ShaderPositionLayerModifier(ShiftTestTransform)");
    ASSERT_NE(modifier, nullptr);
    modifiertest::FloatColourTexture probe(gpu(), probeRow());
    probe.texture.sampler.samplingParameters.setFilters(false, false);
    kavel::SimpleCanvas canvas;
    canvas.resolution = {1920.0f, 1080.0f};
    const kavel::LayerTexture input{&probe.texture, nullptr, &canvas};
    // Until its members are reached it has no transform, and no output.
    EXPECT_EQ(modifier->modify(input), nullptr);
    auto* transform = dynamic_cast<modifiertest::ShiftTestTransform*>(modifier->getShader());
    ASSERT_NE(transform, nullptr);
    transform->shiftX.setValue(0.25, false);

    struct Case
    {
        const char* what;
        double intensity;
        int64_t wrapMode;
        int shift;
    };
    const Case cases[] = {{"repeat", 1.0, kavel::FrameWrapMode::repeat, 4},
                          {"transparent outside", 1.0, kavel::FrameWrapMode::transparent, 4},
                          {"half the mask", 0.5, kavel::FrameWrapMode::repeat, 2}};
    const std::vector<glm::vec4> texels = probeRow();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        modifier->intensity.setValue(c.intensity, false);
        modifier->wrapModes.setAll(c.wrapMode);
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, input);
        ASSERT_EQ(result, &modifier->getModifyPositionTexture());
        EXPECT_NEAR(transform->displayAspectRatio.getValue(), 1920.0 / 1080.0, 1e-6);
        std::vector<glm::vec4> expected;
        for (int i = 0; i < 16; ++i)
        {
            const int read = i + c.shift;
            expected.push_back(read < 16                                    ? texels[read]
                               : c.wrapMode == kavel::FrameWrapMode::repeat ? texels[read - 16]
                                                                            : glm::vec4(0.0f));
        }
        EXPECT_TRUE(near(renderTexture(result, 16), expected));
    }
    EXPECT_EQ(modifier->getTransform(input), transform);
}

TEST_F(FrameworkDrawing, ATransformLearnsTheCanvasAspectRatioBeforeItsTextureIsReturned)
{
    const auto modifier = layerplugintest::makeByName<kavel::ShaderPositionLayerModifier>(
        "ShaderPositionLayerModifier(ShiftTestTransform)");
    ASSERT_NE(modifier.get(), nullptr);
    auto* transform = dynamic_cast<modifiertest::ShiftTestTransform*>(modifier->getShader());
    ASSERT_NE(transform, nullptr);
    kavel::UniformTexture input;
    struct Case
    {
        glm::vec2 resolution;
        double ratio;
    };
    const Case cases[] = {{{1920.0f, 1080.0f}, 1920.0 / 1080.0}, {{64.0f, 128.0f}, 0.5}, {{0.0f, 0.0f}, 1.0}};
    for (const Case& c : cases)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = c.resolution;
        canvas.size = c.resolution;
        ASSERT_NE(modifier->modify({&input, nullptr, &canvas}), nullptr);
        EXPECT_NEAR(transform->displayAspectRatio.getValue(), c.ratio, 1e-6) << c.resolution.x;
    }
}

// Pre-rasterization on the common test bed.
class PreRasterization : public ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        modifier = append<kavel::ModifiedTextureLayerModifier>(modifiers,
                                                               "ModifiedTextureLayerModifier(NineTapModifiedTexture)");
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(modifier->onPreload());
        canvas.resolution = {8.0f, 4.0f};
    }

    void TearDown() override
    {
        if (modifier != nullptr)
            modifier->onUnload();
        modifiers.clear(false);
        ModifierDrawing::TearDown();
    }

    // What the block reads: the input itself or a drawn copy.
    kavel::Texture* readInput(kavel::Texture& input)
    {
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&input, nullptr, &canvas});
        auto* block = dynamic_cast<kavel::ModifiedTexture*>(result);
        return block != nullptr ? block->inputTexture.get() : nullptr;
    }

    kavel::Texture* drawnCopy()
    {
        const auto& outputs = modifier->getPreRasterizer().outputTextures;
        return outputs.empty() ? nullptr : outputs.front().get();
    }

    static bool editable(const qix::Object& object, const qix::Object& variable)
    {
        qix::IgnoreVariableDependenciesDeclarator ignore;
        return object.declareVariableDependencies(&variable, ignore);
    }

    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::ModifiedTextureLayerModifier* modifier = nullptr;
    kavel::SimpleCanvas canvas;
};

TEST_F(PreRasterization, AutomaticallyAnInputAboveTheThresholdCostIsDrawnFirst)
{
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    modifiertest::CostSixTexture onThreshold;
    modifiertest::CostSixAndAHalfTexture above;
    above.color.setValue(0.25, 0.5, 0.75, 1.0);
    EXPECT_TRUE(modifier->autoPreRasterize.getValue());
    EXPECT_FALSE(modifier->preRasterize.getValue());
    EXPECT_FALSE(editable(*modifier, modifier->preRasterize));

    EXPECT_EQ(readInput(onThreshold), &onThreshold);
    EXPECT_FALSE(modifier->preRasterize.getValue());
    EXPECT_FALSE(modifier->isVariableVisible(&modifier->preRasterizeQuality));

    kavel::Texture* read = readInput(above);
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, &above);
    EXPECT_EQ(read, drawnCopy());
    EXPECT_TRUE(modifier->preRasterize.getValue());
    EXPECT_FALSE(editable(*modifier, modifier->preRasterize));
    EXPECT_TRUE(modifier->isVariableVisible(&modifier->preRasterizeQuality));
    EXPECT_EQ(modifier->getPreRasterizer().getResolution(), glm::ivec2(8, 4));
    // The copy holds the input (at 8 bits a channel), and the block reads it.
    for (const glm::vec4& texel : renderTexture(read, 8, 4))
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(texel[c], glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)[c], 1.5f / 255.0f);

    // Back under the threshold the copy is given up on this thread.
    EXPECT_EQ(readInput(onThreshold), &onThreshold);
    EXPECT_FALSE(modifier->preRasterize.getValue());
    EXPECT_EQ(drawnCopy(), nullptr);
    EXPECT_EQ(modifier->getPreRasterizer().frameBuffer, nullptr);
}

TEST_F(PreRasterization, SwitchedOnByHandTheInputIsAlwaysDrawnAndItsQualityIsShown)
{
    modifiertest::CostSixTexture cheap;
    modifier->autoPreRasterize.setValue(false, true);
    EXPECT_TRUE(editable(*modifier, modifier->preRasterize));
    EXPECT_FALSE(editable(*modifier, modifier->preRasterizeQuality));
    EXPECT_FALSE(modifier->isVariableVisible(&modifier->preRasterizeQuality));
    modifier->preRasterize.setValue(true, true);
    EXPECT_TRUE(editable(*modifier, modifier->preRasterizeQuality));
    EXPECT_TRUE(modifier->isVariableVisible(&modifier->preRasterizeQuality));
    EXPECT_TRUE(modifier->isVariableVisible(&modifier->preRasterize));

    kavel::Texture* read = readInput(cheap);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read, drawnCopy());
    EXPECT_TRUE(modifier->preRasterize.getValue());
    modifier->preRasterize.setValue(false, true);
    EXPECT_EQ(readInput(cheap), &cheap);
}

TEST_F(PreRasterization, TheCopyIsSizedByTheCanvasAndItsDownSampling)
{
    modifiertest::CostSixAndAHalfTexture above;
    // A canvas that brings its own rendering quality.
    struct QualityCanvas : kavel::SimpleCanvas
    {
        kavel::RenderingQuality* quality = nullptr;
        kavel::RenderingQuality* getRenderingQuality() const override { return quality; }
    };
    kavel::RenderingQuality half;
    half.downSampling.width.setValue(1);
    half.downSampling.height.setValue(1);
    struct Case
    {
        glm::vec2 resolution;
        kavel::RenderingQuality* quality;
        glm::ivec2 expected;
    };
    const Case cases[] = {{{1920.0f, 1080.0f}, &half, {960, 540}},
                          {{1920.0f, 1080.0f}, nullptr, {1920, 1080}},
                          {{0.0f, 300.0f}, nullptr, {1024, 1024}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution.x);
        QualityCanvas quality;
        quality.resolution = c.resolution;
        quality.quality = c.quality;
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&above, nullptr, &quality});
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(modifier->getPreRasterizer().getResolution(), c.expected);
        ASSERT_NE(drawnCopy(), nullptr);
        // Back to a quality of its own for the next case.
        modifier->preRasterizeQuality.downSampling.width.setValue(0);
        modifier->preRasterizeQuality.downSampling.height.setValue(0);
    }
}

// Each frame's copy holds that frame's input alone: a half-transparent
// input drawn again and again does not pile up over the earlier frames'
// copies, and a later input replaces the earlier one where it is clear.
TEST_F(PreRasterization, EachFramesCopyHoldsThatFramesInputAlone)
{
    modifiertest::CostSixAndAHalfTexture above;
    struct Frame
    {
        glm::vec4 colour;
    };
    const Frame frames[] = {{{0.2f, 0.4f, 0.6f, 0.5f}},
                            {{0.2f, 0.4f, 0.6f, 0.5f}},
                            {{0.2f, 0.4f, 0.6f, 0.5f}},
                            {{0.8f, 0.1f, 0.3f, 0.25f}},
                            {{0.0f, 0.0f, 0.0f, 0.0f}}};
    int frame = 0;
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(frame++);
        above.color.setValue(f.colour.r, f.colour.g, f.colour.b, f.colour.a);
        kavel::Texture* read = readInput(above);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read, drawnCopy());
        // Drawn as the input would be, within the copy's 8 bits a channel.
        const glm::vec4 expected = premultiplied({f.colour}).front();
        for (const glm::vec4& texel : renderTexture(read, 8, 4))
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(texel[c], expected[c], 2.0f / 255.0f) << c;
    }
}

TEST_F(PreRasterization, SwitchedOnAnotherThreadTheRendererIsLeftAlone)
{
    modifier->onUnload();
    modifier->autoPreRasterize.setValue(false, true);
    modifier->preRasterize.setValue(false, true);
    kavel::FrameBufferRenderer& renderer = modifier->getPreRasterizer();
    modifiertest::CostSixTexture cheap;

    // Freshly made, the renderer has no context until the rendering thread
    // initialises it.
    const auto fresh = layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>(
        "ModifiedTextureLayerModifier(NineTapModifiedTexture)");
    ASSERT_NE(fresh.get(), nullptr);
    std::thread other([&] {
        EXPECT_FALSE(kavel::isRenderingServiceThread());
        fresh->preRasterize.setValue(true, true);
    });
    other.join();
    EXPECT_EQ(fresh->getPreRasterizer().renderer.get(), nullptr);
    EXPECT_EQ(fresh->getPreRasterizer().context, nullptr);
    // On this thread, it is initialised.
    fresh->preRasterize.setValue(false, true);
    fresh->preRasterize.setValue(true, true);
    EXPECT_NE(fresh->getPreRasterizer().renderer.get(), nullptr);
    EXPECT_EQ(fresh->getPreRasterizer().context, &gpu());

    // A drawn copy stays while another thread turns it off, and goes when
    // this thread does.
    modifier->preRasterize.setValue(true, true);
    ASSERT_NE(readInput(cheap), &cheap);
    ASSERT_NE(drawnCopy(), nullptr);
    std::thread off([&] { modifier->preRasterize.setValue(false, true); });
    off.join();
    EXPECT_NE(drawnCopy(), nullptr);
    EXPECT_NE(renderer.frameBuffer, nullptr);
    modifier->preRasterize.setValue(true, true);
    modifier->preRasterize.setValue(false, true);
    EXPECT_EQ(drawnCopy(), nullptr);
    EXPECT_EQ(renderer.frameBuffer, nullptr);
}

// A space with a history, on the rendering service, holding a modifier: an
// automatic switch reaches the other side and leaves no undo step.
class HistorySpace : public qix::ObjectSpace
{
public:
    using qix::ObjectSpace::ObjectSpace;
    qix::History* getHistory(qix::Object*) override { return history; }
    qix::History* history = nullptr;
};

struct CountingProcessor : qix::MessageProcessor
{
    CountingProcessor() : qix::MessageProcessor("counter") {}
    void processMessages(const qix::MessageBatch&, qix::Object*) override { ++batches; }
    int batches = 0;
};

TEST_F(PreRasterization, TheAutomaticSwitchIsAVolatileEditThatLeavesNoUndoStep)
{
    HistorySpace space("modifier with history");
    program->rendering()->addObjectSpace(&space);
    const auto held = layerplugintest::makeByName<kavel::ModifiedTextureLayerModifier>(
        "ModifiedTextureLayerModifier(NineTapModifiedTexture)");
    ASSERT_NE(held.get(), nullptr);
    space.setRootObject(held.get(), true);
    qix::Ref<qix::History> history(static_cast<qix::History*>(qix::findClass("History")->createObject()));
    history->attach(&space, nullptr, nullptr);
    history->clear("Open");
    space.history = history.get();
    CountingProcessor sink;
    space.enableTransactions(&sink);
    ASSERT_TRUE(held->onPreload());

    modifiertest::CostSixAndAHalfTexture above;
    EXPECT_NE(held->preRasterizeIfNeeded({&above, nullptr, &canvas}), &above);
    EXPECT_TRUE(held->preRasterize.getValue());
    EXPECT_EQ(history->getNumTransactions(), 1);
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(sink.batches, 1) << "the switch reaches the other side";

    held->onUnload();
    space.history = nullptr;
    history = {};
    program->rendering()->removeObjectSpace(&space);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
