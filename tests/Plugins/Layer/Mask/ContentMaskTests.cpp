// The depth, function and noise masks against C++ references: the depth
// mask over a synthetic depth map (quads at known view depths drawn with a
// known perspective), the function mask over its inner mask, the noise mask
// with a noise of closed form; and what each does on the processor.

#include "Plugins/Layer/Mask/MaskTestSupport.h"

#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>

#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>

#include <qix/values/SuccessStatus.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Columns of the synthetic depth map, left to right: quads at these view
// distances, then the background.
constexpr float columnDepths[] = {1.0f, 2.0f, 4.0f, 5.0f, 9.0f};
constexpr int columns = 6;
constexpr int columnWidth = 8;
constexpr int depthWidth = columns * columnWidth;
constexpr int depthHeight = 2;

// Writes down the elements a mask visitor is handed.
class ContentMaskVisitOrder : public kavel::HelpersHost
{
public:
    std::vector<kavel::Element*> seen;
    void addHelper(kavel::Element& element) override { seen.push_back(&element); }
    void addHelpersFrom(kavel::HelpersHost* /*other*/) override {}
    void clearHelpers() override {}
    const std::vector<kavel::HelperRecord>& getHelpers() const override { return none; }

private:
    std::vector<kavel::HelperRecord> none;
};

class ContentMasks : public masktest::MaskDrawing
{
protected:
    // Quads across the whole height, one per column, at the column's view
    // distance through a 90° perspective; the last column left to the
    // background.
    void drawDepthMap(kavel::FrameBufferRenderer& target)
    {
        kavel::RenderingQuality quality;
        target.configure(quality, {float(depthWidth), float(depthHeight)}, true, true);
        target.initialize(&gpu(), nullptr, "synthetic depth", false);
        gpu().resetRenderState();
        ASSERT_TRUE(target.bindFrameBuffer());
        target.beginRender(glm::vec4(0.0f), true);
        kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
        // The target's window matrix takes the unit square onto the frame:
        // the projection ends on the unit square, which leaves the depths
        // alone.
        const glm::mat4 toUnitSquare =
            glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)), glm::vec3(0.5f, 0.5f, 1.0f));
        renderer.setCamera(
            toUnitSquare * glm::perspective(glm::radians(90.0f), float(depthWidth) / float(depthHeight), 0.5f, 20.0f),
            glm::mat4(1.0f), nullptr);
        renderer.enterCamera();
        renderer.pushDepthState(true, true);
        for (int c = 0; c < columns - 1; ++c)
        {
            const float d = columnDepths[c];
            // At distance d the view spans ±d·aspect across and ±d up.
            const float halfWidth = d * float(depthWidth) / float(depthHeight);
            const float left = -halfWidth + 2.0f * halfWidth * float(c) / float(columns);
            const float width = 2.0f * halfWidth / float(columns);
            renderer.pushModelMatrix(glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(left, -2.0f * d, -d)),
                                                glm::vec3(width, 4.0f * d, 1.0f)));
            if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
            {
                renderer.drawQuad();
                renderer.endColorDraw();
            }
            renderer.popModelMatrix();
        }
        renderer.popDepthState();
        renderer.leaveCamera();
        target.endRender(1);
    }

    // The depth mask's value per column, read in the columns' middles, away
    // from the filtering across their borders.
    std::vector<float> depthColumns(kavel::DepthMask& mask, kavel::DepthMap* depth)
    {
        kavel::SimpleCanvas canvas;
        canvas.resolution = {float(depthWidth), float(depthHeight)};
        kavel::Texture* texture = mask.getMaskTexture({nullptr, depth, &canvas});
        EXPECT_NE(texture, nullptr);
        std::vector<float> values;
        if (texture == nullptr)
            return values;
        const std::vector<float> pixels = renderFloat(texture, depthWidth, depthHeight);
        for (int c = 0; c < columns; ++c)
            values.push_back(pixels.at(static_cast<size_t>(c * columnWidth + columnWidth / 2)));
        return values;
    }

    static qix::Ref<masktest::MaskTestCurve> curve(bool squared)
    {
        auto made = layerplugintest::makeByName<masktest::MaskTestCurve>("MaskTestCurve");
        made->squared.setValue(squared, false);
        return made;
    }

    // The noise mask's reference at the canvas point, as its texture sums it.
    static float noiseValue(const kavel::NoiseMaskTexture& t, const glm::vec2& p, float transport)
    {
        const int octaves = static_cast<int>(t.octaves.getValue());
        const float power = std::pow(10.0f, static_cast<float>(t.fractalize.getValue()) * 6.0f - 4.0f);
        const float m = std::pow(2.0f, 2.0f * static_cast<float>(t.frequencyMultiplier.getValue()));
        const glm::vec2 offset = t.offset.getPoint();
        const glm::vec2 scale(static_cast<float>(t.scale.getWidthValue()),
                              static_cast<float>(t.scale.getHeightValue()));
        const bool absolute = t.absolute.getValue();
        float f = 1.0f, sum = 0.0f, n = 0.0f;
        for (int i = 0; i < octaves; ++i)
        {
            const glm::vec2 q = (p - offset) * f / scale + offset;
            const float w = octaves == 1 ? 1.0f : 1.0f - std::pow(float(i) / float(octaves), power);
            const float z = transport * 0.2f + float(static_cast<int>(t.seed.value.getValue()) + i) * 1664.51f;
            const float c = masktest::MaskTestNoise::at(q.x, q.y, z) * w;
            n += (absolute ? std::abs(c) : c) * w;
            sum += w;
            f *= m;
        }
        n /= sum;
        return absolute ? n : (n + 1.0f) / 2.0f;
    }

    masktest::MaskImage drawNoise(kavel::NoiseMask& mask)
    {
        kavel::Texture* texture = mask.getMaskTexture({});
        EXPECT_NE(texture, nullptr);
        return {16, 16, texture != nullptr ? renderFloat(texture, 16, 16) : std::vector<float>()};
    }
};

TEST_F(ContentMasks, ADepthMaskMapsTheDistanceFromItsIntervalThroughItsFunction)
{
    kavel::FrameBufferRenderer depth;
    drawDepthMap(depth);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(depth.depthMap.sampler.getPixelBuffer(), nullptr);
    const auto mask = layerplugintest::makeByName<kavel::DepthMask>("DepthMask");
    ASSERT_NE(mask.get(), nullptr);
    kavel::DepthMaskTexture& texture = *mask->getMemberTexture();
    // The real default function compiles, draws and stays in [0, 1].
    ASSERT_NE(texture.function.get(), nullptr);
    EXPECT_EQ(texture.function->getClassName(), "ParametricScalarFunction({input = Percentage, output = Percentage})");
    for (const float v : depthColumns(*mask, &depth.depthMap))
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }

    struct Case
    {
        const char* what;
        double begin, end;
        bool includeBackground, squared, inverse;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"the default interval", 0.0, 10.0, true, false, false, {0.1f, 0.2f, 0.4f, 0.5f, 0.9f, 1.0f}},
        {"nearer than begin 0, beyond end 1", 3.0, 8.0, true, false, false, {0.0f, 0.0f, 0.2f, 0.4f, 1.0f, 1.0f}},
        {"through the function", 0.0, 10.0, true, true, false, {0.01f, 0.04f, 0.16f, 0.25f, 0.81f, 1.0f}},
        {"background left out", 0.0, 10.0, false, true, false, {0.01f, 0.04f, 0.16f, 0.25f, 0.81f, 0.0f}},
        {"background left out, inverted", 0.0, 10.0, false, false, true, {0.9f, 0.8f, 0.6f, 0.5f, 0.1f, 1.0f}},
        // An interval of no length is a step at its begin.
        {"an interval of no length", 3.0, 3.0, true, false, false, {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture.distanceInterval.setBounds(c.begin, c.end);
        texture.includeBackground.setValue(c.includeBackground);
        texture.function.set(curve(c.squared).get(), true);
        mask->inverse.setValue(c.inverse);
        const std::vector<float> got = depthColumns(*mask, &depth.depthMap);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.expected[k], 2e-3f) << "column " << k;
    }
    depth.release();
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ContentMasks, ADepthMaskTakesTheCurrentDepthMapOrAPickedGeneratorsAndSaysWhenItCannot)
{
    auto* modifier = new layertest::PipelineModifier();
    generator->modifiers.append(modifier, true);
    const auto made = layerplugintest::makeByName<kavel::DepthMask>("DepthMask");
    auto* mask = made.get();
    modifier->masks.append(mask, true);
    kavel::EmptyDepthMap current;

    // No depth map: no texture, and the error.
    EXPECT_EQ(mask->getMaskTexture({}), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(mask->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "No depth information in < Current > layer, select 'Depth Map' parameter");
    EXPECT_EQ(mask->getMaskTexture({nullptr, &current, nullptr}), mask->getMemberTexture());
    EXPECT_EQ(mask->getMemberTexture()->depthMap.get(), &current);
    EXPECT_TRUE(mask->checkValidity(status));

    // A picked generator without a depth map gives none.
    const qix::Ref<layertest::PipelineUniformGenerator> other(new layertest::PipelineUniformGenerator());
    mask->depthMap.set(other.get(), true);
    EXPECT_EQ(mask->getMaskTexture({nullptr, &current, nullptr}), nullptr);
    EXPECT_EQ(mask->getMultiSampling(), 1);
    // Its own composition warns and still gives its depth map.
    compo->processor.quality.multiSampling.setValue(4);
    mask->depthMap.set(compo.get(), true);
    kavel::Texture* texture = mask->getMaskTexture({nullptr, &current, nullptr});
    EXPECT_EQ(mask->getMemberTexture()->depthMap.get(), compo->getDepthMap());
    EXPECT_EQ(texture != nullptr, compo->getDepthMap() != nullptr);
    EXPECT_FALSE(mask->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), "Using parent depth map => one frame delay");
    EXPECT_EQ(mask->getMultiSampling(), 4);

    // Changed in every frame; its interval, background flag and function are
    // its texture's.
    task->context.frameInformation.number.setValue(3);
    const uint64_t first = mask->getChangeCount();
    task->context.frameInformation.number.setValue(4);
    EXPECT_NE(mask->getChangeCount(), first);
    EXPECT_EQ(mask->getVariableByName("distanceInterval"), &mask->getMemberTexture()->distanceInterval);
    EXPECT_EQ(mask->getVariableByName("function"), &mask->getMemberTexture()->function);
    EXPECT_EQ(mask->getVariableByName("includeBackground")->getOwner(), mask);
}

TEST_F(ContentMasks, AFunctionMaskPassesItsInnerMasksTextureThroughItsCurve)
{
    const auto mask = layerplugintest::makeByName<kavel::FunctionMask>("FunctionMask");
    ASSERT_NE(mask.get(), nullptr);
    // A linear mask inside, a parametric function of period 1 and maximum 1.
    auto* inner = qix::Object::castTo<kavel::LinearMask>(mask->mask.get());
    ASSERT_NE(inner, nullptr);
    kavel::Function* function = mask->getMemberTexture()->function.get();
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->getClassName(), "ParametricScalarFunction({input = Percentage, output = Percentage})");
    auto* parameters = function->getVariableByName("parameters");
    ASSERT_NE(parameters, nullptr);
    EXPECT_DOUBLE_EQ(dynamic_cast<qix::Number*>(parameters->getVariableByName("period"))->getNumericValue(), 1.0);
    EXPECT_DOUBLE_EQ(dynamic_cast<qix::Number*>(parameters->getVariableByName("maximum"))->getNumericValue(), 1.0);
    EXPECT_EQ(mask->getVariableByName("function"), &mask->getMemberTexture()->function);

    // The visitor meets the function mask, then its inner mask.
    ContentMaskVisitOrder order;
    mask->acceptMaskVisitor(order);
    EXPECT_EQ(order.seen, (std::vector<kavel::Element*>{mask.get(), inner}));

    // Down the segment, from 0 at the top to 1 at the bottom, squared.
    mask->getMemberTexture()->function.set(curve(true).get(), true);
    const glm::vec2 begin(0.5f, 0.0f), end(0.5f, 1.0f);
    const auto expectCurve = [&](bool innerInverted, bool inverted) {
        kavel::Texture* texture = mask->getMaskTexture({});
        ASSERT_NE(texture, nullptr);
        const masktest::MaskImage image{16, 16, renderFloat(texture, 16, 16)};
        EXPECT_TRUE(masktest::matchesReference(
            image,
            [&](const glm::vec2& p) {
                float v = masktest::linearValue(p, begin, end);
                v = innerInverted ? 1.0f - v : v;
                v = v * v;
                return inverted ? 1.0f - v : v;
            },
            1e-4f));
    };
    expectCurve(false, false);
    // The inner mask's inversion acts inside its texture; its opacity not.
    inner->inverse.setValue(true);
    inner->opacity.setValue(0.25);
    expectCurve(true, false);
    mask->inverse.setValue(true);
    expectCurve(true, true);
    EXPECT_EQ(mask->getMultiSampling(), 1);

    mask->mask.set(nullptr, true);
    EXPECT_EQ(mask->getMaskTexture({}), nullptr);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ContentMasks, ANoiseMaskSumsItsOctavesAsItsReferenceDoes)
{
    const auto mask = layerplugintest::makeByName<kavel::NoiseMask>("NoiseMask");
    ASSERT_NE(mask.get(), nullptr);
    kavel::NoiseMaskTexture& texture = *mask->getMemberTexture();
    // The real noise compiles, draws and stays in [0, 1].
    ASSERT_NE(texture.function.get(), nullptr);
    EXPECT_EQ(texture.function->getClassName(), "PerlinNoiseFunction");
    for (const float v : drawNoise(*mask).values)
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_EQ(mask->getVariableByName("octaves"), &texture.octaves);
    EXPECT_EQ(mask->findVariableIndex("inverse"), qix::findClass("Mask")->findVariableIndex("inverse"));

    texture.function.set(layerplugintest::makeByName<kavel::NoiseFunction>("MaskTestNoise").get(), true);
    texture.scale.setSize(2.0, 2.0, true);
    struct Case
    {
        const char* what;
        int octaves;
        double fractalize;
        double frequencyMultiplier;
        bool absolute;
        double lookupCost;
    };
    const Case cases[] = {{"one octave", 1, 1.0, 0.5, false, 1.3},
                          {"one octave, no fractal", 1, 0.0, 0.5, false, 1.3},
                          {"absolute, unmapped", 3, 0.7, 0.5, true, 2.9},
                          {"one frequency", 3, 0.5, 0.0, false, 2.9},
                          {"four octaves", 4, 0.6, 0.5, false, 3.7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture.octaves.setValue(c.octaves);
        texture.fractalize.setValue(c.fractalize);
        texture.frequencyMultiplier.setValue(c.frequencyMultiplier);
        texture.absolute.setValue(c.absolute);
        EXPECT_NEAR(texture.getLookupCost(), c.lookupCost, 1e-12);
        EXPECT_TRUE(masktest::matchesReference(
            drawNoise(*mask), [&](const glm::vec2& p) { return noiseValue(texture, p, 0.0f); }, 2e-4f));
    }
    // Inverted, it gives 1 - k.
    texture.octaves.setValue(1);
    texture.absolute.setValue(false);
    mask->inverse.setValue(true);
    EXPECT_TRUE(masktest::matchesReference(
        drawNoise(*mask), [&](const glm::vec2& p) { return 1.0f - noiseValue(texture, p, 0.0f); }, 2e-4f));
    mask->inverse.setValue(false);

    // A stopped transport keeps the picture; its position moves it.
    const masktest::MaskImage still = drawNoise(*mask);
    EXPECT_EQ(drawNoise(*mask).values, still.values);
    texture.transport.position.setValue(2.5);
    EXPECT_TRUE(masktest::matchesReference(
        drawNoise(*mask), [&](const glm::vec2& p) { return noiseValue(texture, p, 2.5f); }, 2e-4f));
    EXPECT_NE(drawNoise(*mask).values, still.values);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ContentMasks, ANoiseMaskWithAnIncrementingSeedShowsAnotherPatternAtEachActivation)
{
    auto* modifier = new layertest::PipelineModifier();
    generator->modifiers.append(modifier, true);
    const auto made = layerplugintest::makeByName<kavel::NoiseMask>("NoiseMask");
    auto* mask = made.get();
    modifier->masks.append(mask, true);
    kavel::NoiseMaskTexture& texture = *mask->getMemberTexture();
    texture.seed.value.setValue(4);
    for (const bool increments : {false, true})
    {
        SCOPED_TRACE(increments);
        texture.seed.incrementAtActivation.setValue(increments);
        const int64_t before = texture.seed.value.getValue();
        mask->deactivate(false, false);
        EXPECT_TRUE(mask->activate());
        mask->deactivate(false, false);
        EXPECT_TRUE(mask->activate());
        EXPECT_EQ(texture.seed.value.getValue(), before + (increments ? 2 : 0));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
