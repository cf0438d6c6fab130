// The colour selectors and the colour mask: the channel rows and their
// editability, loading and copying, the weights as a vector, and on the
// graphics card the channel and key selections against C++ references over
// a picture of known colours; the colour mask's sources, errors, change
// count, multisampling and older names.

#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/ContentMasks.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>

#include <graphics/Vector.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ColourSelection : public masktest::MaskDrawing
{
protected:
    template <class T>
    static qix::Ref<T> load(const juce::String& text)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state, nullptr) << text;
        qix::Ref<T> made(state != nullptr ? qix::Object::castTo<T>(
                             qix::Object::createObjectFromState(context, *state, nullptr, 0, nullptr))
                                          : nullptr);
        EXPECT_NE(made.get(), nullptr) << text;
        return made;
    }

    static void expectWeights(const kavel::TextureChannelCoefficients& c, const glm::vec4& expected)
    {
        EXPECT_NEAR(c.red.getValue(), expected.x, 1e-7);
        EXPECT_NEAR(c.green.getValue(), expected.y, 1e-7);
        EXPECT_NEAR(c.blue.getValue(), expected.z, 1e-7);
        EXPECT_NEAR(c.alpha.getValue(), expected.w, 1e-7);
    }

    // A channel selector through the test curve.
    static qix::Ref<kavel::ChannelColorSelector> channelSelector(bool squared)
    {
        auto selector = layerplugintest::makeByName<kavel::ChannelColorSelector>("ChannelColorSelector");
        auto curve = layerplugintest::makeByName<masktest::MaskTestCurve>("MaskTestCurve");
        curve->squared.setValue(squared, false);
        selector->function.set(curve.get(), true);
        return selector;
    }

    // The colour mask over the texture, drawn into a float target of 16 × 16.
    std::vector<float> drawColourMask(kavel::ColorMask& mask, kavel::Texture& picture)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = {16.0f, 16.0f};
        kavel::Texture* texture = mask.getMaskTexture({&picture, nullptr, &canvas});
        EXPECT_NE(texture, nullptr);
        return texture != nullptr ? renderFloat(texture, 16, 16) : std::vector<float>();
    }
};

// The reference of the channel selection.
float channelValue(const glm::vec4& colour, const glm::vec4& weights, bool squared, bool byAlpha)
{
    const float s = std::clamp(glm::dot(colour, weights), 0.0f, 1.0f);
    float r = static_cast<float>(masktest::MaskTestCurve::at(s, squared));
    return byAlpha ? r * colour.a : r;
}

// The reference of the key selection.
float keyValue(const glm::vec3& colour, const glm::vec3& key, float tolerance, float feather)
{
    const float n = glm::distance(colour, key) / (std::max(0.001f, tolerance) * std::sqrt(3.0f));
    if (feather > 0.0f)
        return std::clamp(1.0f - (1.0f - n) / feather, 0.0f, 1.0f);
    return n < 1.0f ? 0.0f : 1.0f;
}

TEST_F(ColourSelection, NamingAChannelSetsItsWeightsAndOnlyCustomWeightsAreEditable)
{
    const auto selector = layerplugintest::makeByName<kavel::ChannelColorSelector>("ChannelColorSelector");
    ASSERT_NE(selector.get(), nullptr);
    // A new selector reads luminance, with the blue weight documents store.
    EXPECT_EQ(selector->channel.getValue(), kavel::TextureChannel::luminance);
    expectWeights(selector->coefficients, {0.2126f, 0.7152f, 0.0724f, 0.0f});
    EXPECT_TRUE(selector->multiplyByAlpha.getValue());
    EXPECT_NE(selector->function.get(), nullptr);
    EXPECT_EQ(selector->function->getClassName(), "ColorLevelFunction");
    EXPECT_TRUE(selector->isTransactionUnit());

    struct Row
    {
        int64_t channel;
        glm::vec4 weights;
    };
    const Row rows[] = {{kavel::TextureChannel::gray, {0.2989f, 0.587f, 0.114f, 0.0f}},
                        {kavel::TextureChannel::luminance, {0.2126f, 0.7152f, 0.0724f, 0.0f}},
                        {kavel::TextureChannel::red, {1.0f, 0.0f, 0.0f, 0.0f}},
                        {kavel::TextureChannel::green, {0.0f, 1.0f, 0.0f, 0.0f}},
                        {kavel::TextureChannel::blue, {0.0f, 0.0f, 1.0f, 0.0f}},
                        {kavel::TextureChannel::alpha, {0.0f, 0.0f, 0.0f, 1.0f}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.channel);
        selector->channel.setValue(kavel::TextureChannel::custom);
        selector->coefficients.setWeights({0.3f, 0.3f, 0.3f, 0.3f});
        EXPECT_TRUE(selector->coefficients.isEditable());
        selector->channel.setValue(row.channel);
        // The single-precision constants, widened.
        EXPECT_EQ(selector->coefficients.red.getValue(), static_cast<double>(row.weights.x));
        EXPECT_EQ(selector->coefficients.green.getValue(), static_cast<double>(row.weights.y));
        EXPECT_EQ(selector->coefficients.blue.getValue(), static_cast<double>(row.weights.z));
        EXPECT_EQ(selector->coefficients.alpha.getValue(), static_cast<double>(row.weights.w));
        EXPECT_FALSE(selector->coefficients.isEditable());
    }

    // Back to custom, the weights stay and become editable.
    selector->channel.setValue(kavel::TextureChannel::red);
    selector->channel.setValue(kavel::TextureChannel::custom);
    expectWeights(selector->coefficients, {1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(selector->coefficients.isEditable());
}

TEST_F(ColourSelection, LoadingAndCopyingKeepTheStoredWeightsAndEditsInsideTheFunctionAreTheSelectors)
{
    const auto loaded = load<kavel::ChannelColorSelector>(
        "'ChannelColorSelector {channel = \"green\", coefficients = {red = 0.5, green = 0.5, blue = 0., "
        "alpha = 0.}}");
    ASSERT_NE(loaded.get(), nullptr);
    EXPECT_EQ(loaded->channel.getValue(), kavel::TextureChannel::green);
    expectWeights(loaded->coefficients, {0.5f, 0.5f, 0.0f, 0.0f});
    const auto copy = layerplugintest::makeByName<kavel::ChannelColorSelector>("ChannelColorSelector");
    loaded->copyTo(*copy);
    expectWeights(copy->coefficients, {0.5f, 0.5f, 0.0f, 0.0f});

    // The weights fill a four-component vector, x to w.
    graphics::Vector4d vector;
    ASSERT_TRUE(loaded->coefficients.canAssignTo(vector));
    loaded->coefficients.assignTo(vector);
    EXPECT_EQ(vector.getVector(), glm::vec4(0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(loaded->coefficients.getNumNumericComponents(), 4);
    EXPECT_EQ(loaded->coefficients.getNumericComponent(1), &loaded->coefficients.green);

    // A change inside the function reaches the selector as a change of its own.
    EXPECT_TRUE(loaded->function.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_TRUE(loaded->getClass()
                    ->findVariableDeclaration("function")
                    ->attributes.getBoolean("propagateChildrenChanges", false));
}

TEST_F(ColourSelection, TheChannelSelectionIsTheClampedWeightedSumThroughTheFunctionTimesAlpha)
{
    masktest::MaskTestPicture picture;
    struct Case
    {
        const char* what;
        glm::vec4 weights;
        bool squared;
        bool byAlpha;
    };
    const Case cases[] = {{"luminance", {0.2126f, 0.7152f, 0.0724f, 0.0f}, false, true},
                          {"over 1, clamped, squared", {1.0f, 1.0f, 1.0f, 0.0f}, true, true},
                          {"alpha: f(alpha) times alpha", {0.0f, 0.0f, 0.0f, 1.0f}, true, true},
                          {"not by alpha", {0.5f, 0.25f, 0.25f, 0.0f}, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto mask = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
        ASSERT_NE(mask.get(), nullptr);
        const auto selector = channelSelector(c.squared);
        selector->channel.setValue(kavel::TextureChannel::custom);
        selector->coefficients.setWeights(c.weights);
        selector->multiplyByAlpha.setValue(c.byAlpha);
        mask->colorSelector.set(selector.get(), true);
        masktest::MaskImage image{16, 16, drawColourMask(*mask, picture)};
        EXPECT_TRUE(masktest::matchesReference(
            image,
            [&](const glm::vec2& p) {
                return channelValue(masktest::MaskTestPicture::at(p), c.weights, c.squared, c.byAlpha);
            },
            1e-4f));
    }

    // A transparent pixel gives 0 whatever its colour.
    kavel::UniformTexture clear;
    clear.color.setValue(1.0, 1.0, 1.0, 0.0);
    const auto mask = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
    mask->colorSelector.set(channelSelector(false).get(), true);
    for (const float v : drawColourMask(*mask, clear))
        EXPECT_EQ(v, 0.0f);
    // The real default function compiles, draws and stays in [0, 1].
    const auto realDefault = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
    for (const float v : drawColourMask(*realDefault, picture))
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ColourSelection, TheKeySelectionMeasuresTheDistanceToTheKeyInUnitsOfTheTolerance)
{
    struct Case
    {
        const char* what;
        glm::vec3 colour;
        glm::vec3 key;
        float tolerance;
        float feather;
        float expected;
    };
    const float rootThree = std::sqrt(3.0f);
    const glm::vec3 defaultKey(0.0f, 0.75f, 0.0f);
    const Case cases[] = {
        {"pure green, n about 1.443", {0.0f, 1.0f, 0.0f}, defaultKey, 0.1f, 0.1f, 1.0f},
        {"the key itself", defaultKey, defaultKey, 0.1f, 0.1f, 0.0f},
        {"n 0.9, feather 0.1", {0.09f * rootThree, 0.75f, 0.0f}, defaultKey, 0.1f, 0.1f, 0.0f},
        {"n 0.95, halfway up the feather", {0.095f * rootThree, 0.75f, 0.0f}, defaultKey, 0.1f, 0.1f, 0.5f},
        {"n exactly 1, no feather", {0.25f * rootThree, 0.25f, 0.0f}, {0.0f, 0.25f, 0.0f}, 0.25f, 0.0f, 1.0f},
        {"just below 1, no feather", {0.24f * rootThree, 0.25f, 0.0f}, {0.0f, 0.25f, 0.0f}, 0.25f, 0.0f, 0.0f},
        {"tolerance 0, within 0.001 of the key", {0.0005f, 0.75f, 0.0f}, defaultKey, 0.0f, 0.0f, 0.0f},
        {"tolerance 0, 0.002 from the key", {0.002f, 0.75f, 0.0f}, defaultKey, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(keyValue(c.colour, c.key, c.tolerance, c.feather), c.expected, 1e-4f) << "the reference";
        const auto mask = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
        const auto selector = layerplugintest::makeByName<kavel::KeyColorSelector>("KeyColorSelector");
        ASSERT_NE(selector.get(), nullptr);
        selector->keyColor.red.setValue(c.key.r);
        selector->keyColor.green.setValue(c.key.g);
        selector->keyColor.blue.setValue(c.key.b);
        selector->tolerance.setValue(c.tolerance);
        selector->feather.setValue(c.feather);
        mask->colorSelector.set(selector.get(), true);
        kavel::UniformTexture colour;
        colour.color.setValue(c.colour.r, c.colour.g, c.colour.b, 1.0);
        for (const float v : drawColourMask(*mask, colour))
            ASSERT_NEAR(v, c.expected, 2e-3f);
    }
    // The default key and tolerance.
    const auto key = layerplugintest::makeByName<kavel::KeyColorSelector>("KeyColorSelector");
    EXPECT_EQ(key->keyColor.toFrameworkColour(), juce::Colour::fromFloatRGBA(0.0f, 0.75f, 0.0f, 1.0f));
    EXPECT_DOUBLE_EQ(key->tolerance.getValue(), 0.1);
    EXPECT_DOUBLE_EQ(key->feather.getValue(), 0.1);
}

TEST_F(ColourSelection, AColourMaskReadsTheCurrentPictureOrAPickedGeneratorButNeverItsOwner)
{
    masktest::MaskTestPicture picture;
    auto* modifier = new layertest::PipelineModifier();
    generator->modifiers.append(modifier, true);
    const auto made = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
    auto* mask = made.get();
    modifier->masks.append(mask, true);
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 16.0f};
    const kavel::LayerTexture input{&picture, nullptr, &canvas};

    // No selector, no texture; nor without a source.
    mask->colorSelector.set(nullptr, true);
    EXPECT_EQ(mask->getMaskTexture(input), nullptr);
    mask->colorSelector.set(channelSelector(false).get(), true);
    EXPECT_EQ(mask->getMaskTexture({nullptr, nullptr, &canvas}), nullptr);
    EXPECT_EQ(mask->getMaskTexture(input), &mask->getEmbeddedTexture());
    EXPECT_EQ(mask->getEmbeddedTexture().inputTexture.get(), &picture);
    qix::SuccessStatus status;
    EXPECT_TRUE(mask->checkValidity(status));

    // A picked generator is evaluated and read.
    const qix::Ref<layertest::PipelineUniformGenerator> other(new layertest::PipelineUniformGenerator());
    other->resolution = {8.0f, 8.0f};
    other->picture.color.setValue(0.0, 1.0, 0.0, 1.0);
    mask->colorMap.set(other.get(), true);
    EXPECT_EQ(mask->getMaskTexture(input), &mask->getEmbeddedTexture());
    EXPECT_EQ(mask->getEmbeddedTexture().inputTexture.get(), other->getOutputTexture());
    EXPECT_EQ(mask->getMultiSampling(), 1);

    // Its own composition is replaced by the current picture, and refused.
    compo->processor.quality.multiSampling.setValue(4);
    mask->colorMap.set(compo.get(), true);
    EXPECT_EQ(mask->getMaskTexture(input), &mask->getEmbeddedTexture());
    EXPECT_EQ(mask->getEmbeddedTexture().inputTexture.get(), &picture);
    EXPECT_FALSE(mask->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Cannot use parent color map");
    // A composition's multisampling is the mask's.
    EXPECT_EQ(mask->getMultiSampling(), 4);
    mask->colorMap.set(nullptr, true);
    EXPECT_EQ(mask->getMultiSampling(), 1);

    // Changed in every frame, edited or not.
    task->context.frameInformation.number.setValue(7);
    const uint64_t first = mask->getChangeCount();
    task->context.frameInformation.number.setValue(8);
    EXPECT_NE(mask->getChangeCount(), first);
}

TEST_F(ColourSelection, OlderColourAndDepthMasksLoadTheirMapsAndTheirClassName)
{
    // An older colour mask's class, its colour map's older name and the flag
    // that went with it, in a live composition: the mask lies in a second
    // layer and picks the first one's generator, loaded before it.
    auto* second = new kavel::Layer();
    compo->renderables.append(second, true);
    auto* secondGenerator = layertest::put<layertest::PipelineUniformGenerator>(second->generator);
    auto* modifier = new layertest::PipelineModifier();
    secondGenerator->modifiers.append(modifier, true);
    const auto made = layerplugintest::makeByName<kavel::ColorMask>("ColorMask");
    modifier->masks.append(made.get(), true);
    made->colorMap.set(generator, true);
    made->opacity.setValue(0.5);
    const auto depth = layerplugintest::makeByName<kavel::DepthMask>("DepthMask");
    modifier->masks.append(depth.get(), true);
    depth->depthMap.set(generator, true);
    juce::String text = compo->exportToState(false)->toText();
    ASSERT_TRUE(text.contains("'ColorMask")) << text;
    ASSERT_TRUE(text.contains("depthMap = ")) << text;
    text = text.replace("'ColorMask", "'ColorSelectorMask")
               .replace("colorMap = ", "useCustomColorMap = True, customColorMap = ")
               .replace("depthMap = ", "useCustomDepthMap = False, customDepthMap = ");
    const auto loaded = load<kavel::Compo>(text);
    ASSERT_NE(loaded.get(), nullptr);
    // Weak pointers find their targets once the document is live.
    task->space.clearRootElement();
    ASSERT_TRUE(task->space.setRootElement(loaded.get(), nullptr, false));
    ASSERT_EQ(loaded->renderables.size(), 2);
    auto* loadedLayer = qix::Object::castTo<kavel::Layer>(loaded->renderables[0]);
    auto* loadedSecond = qix::Object::castTo<kavel::Layer>(loaded->renderables[1]);
    ASSERT_NE(loadedLayer, nullptr);
    ASSERT_NE(loadedSecond, nullptr);
    kavel::LayerGenerator* loadedGenerator = loadedLayer->generator.get();
    ASSERT_NE(loadedGenerator, nullptr);
    ASSERT_EQ(loadedSecond->generator->modifiers.size(), 1);
    auto* older = qix::Object::castTo<kavel::ColorMask>(loadedSecond->generator->modifiers[0]->masks[0]);
    ASSERT_NE(older, nullptr) << text;
    EXPECT_EQ(older->getClassName(), "ColorMask");
    EXPECT_DOUBLE_EQ(older->opacity.getValue(), 0.5);
    // The generator it picked, by its address in the document.
    EXPECT_TRUE(older->colorMap.get() == loadedGenerator || older->colorMap.get() == generator) << text;
    auto* olderDepth = qix::Object::castTo<kavel::DepthMask>(loadedSecond->generator->modifiers[0]->masks[1]);
    ASSERT_NE(olderDepth, nullptr);
    EXPECT_TRUE(olderDepth->depthMap.get() == loadedGenerator || olderDepth->depthMap.get() == generator) << text;
    EXPECT_NE(qix::Object::castTo<kavel::ChannelColorSelector>(older->colorSelector.get()), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
