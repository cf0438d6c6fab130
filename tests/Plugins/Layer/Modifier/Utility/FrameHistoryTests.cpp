// The frame-history modifiers: their members as their classes declare
// them, the history of two alternating frames, and the frame delay and the
// optical flow drawn on the test bed into float targets, frame by frame,
// against their formulas on the CPU; every program they hand out passes the
// reference compiler.

#include "KavelSDK/CatalogueTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"
#include "Plugins/Layer/Modifier/Utility/UtilityTestSupport.h"

#include <Plugins/Layer/Modifier/Utility/FrameHistoryModifiers.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/state/ObjectSpace.h>
#include <qix/core/View.h>
#include <qix/values/SuccessStatus.h>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using utilitytest::UtilityDrawing;

// --- Members ----------------------------------------------------------------------------------

class FrameHistoryMembers : public layerplugintest::LayerPluginTest
{
protected:
    static void expectOwnRows(const char* className, std::span<const sdktest::MemberRow> rows)
    {
        SCOPED_TRACE(className);
        qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, rows, c->getBaseClass()->getNumVariables());
    }
};

TEST_F(FrameHistoryMembers, EachClassDeclaresItsMembersAndTheOpticalFlowShowsItsBlocksParametersAsItsOwn)
{
    const sdktest::MemberRow base[] = {{"rasterizeQuality", "RenderingQuality"}};
    const sdktest::MemberRow delay[] = {{"blendingMode", "BlendingMode"}};
    const sdktest::MemberRow delayBlock[] = {{"previousTexture", "WeakPointer(Texture)"},
                                             {"blendingMode", "WeakPointer(BlendingModeTechnique)"}};
    const sdktest::MemberRow parameters[] = {{"redPower", "Percentage"},
                                             {"greenPower", "Percentage"},
                                             {"bluePower", "Percentage"},
                                             {"zeroThreshold", "PositiveReal"},
                                             {"lambda", "PositiveReal"}};
    const sdktest::MemberRow flow[] = {{"numIterations", "StrictlyPositiveInteger"},
                                       parameters[0],
                                       parameters[1],
                                       parameters[2],
                                       parameters[3],
                                       parameters[4]};
    const sdktest::MemberRow flowBlock[] = {{"inputTexture", "WeakPointer(Sampler2d)"},
                                            {"previousTexture", "WeakPointer(Sampler2d)"},
                                            {"maskTexture", "WeakPointer(Texture)"},
                                            {"previousIterationTexture", "WeakPointer(Texture)"},
                                            {"currentLod", "PositiveInteger"},
                                            parameters[0],
                                            parameters[1],
                                            parameters[2],
                                            parameters[3],
                                            parameters[4]};
    expectOwnRows("FrameDelayBasedLayerModifier", base);
    expectOwnRows("FrameDelayLayerModifier", delay);
    expectOwnRows("FrameDelayModifiedTexture", delayBlock);
    expectOwnRows("OpticalFlowLayerModifier", flow);
    expectOwnRows("OpticalFlowModifiedTexture", flowBlock);

    const sdktest::ClassAttributeRow classAttributes[] = {
        {"FrameDelayLayerModifier", "secondValue", "\"blendingMode\""}};
    sdktest::expectClassAttributes(classAttributes);
    std::vector<sdktest::MemberAttributeRow> attributes = {
        {"FrameDelayLayerModifier", "blendingMode", "default", "\"difference\""},
        {"OpticalFlowLayerModifier", "numIterations", "maximum", "10"},
        {"OpticalFlowLayerModifier", "numIterations", "default", nullptr},
        {"OpticalFlowModifiedTexture", "currentLod", "default", "0"}};
    for (const char* owner : {"OpticalFlowModifiedTexture", "OpticalFlowLayerModifier"})
        for (const sdktest::MemberAttributeRow row : {sdktest::MemberAttributeRow{"", "redPower", "default", "0.2989"},
                                                      {"", "greenPower", "default", "0.587"},
                                                      {"", "bluePower", "default", "0.114"},
                                                      {"", "zeroThreshold", "default", "0.01"},
                                                      {"", "zeroThreshold", "minimum", "0.0001"},
                                                      {"", "zeroThreshold", "maximum", "1.0"},
                                                      {"", "lambda", "default", "0.1"},
                                                      {"", "lambda", "minimum", "0.0001"},
                                                      {"", "redPower", "advanced", "True"},
                                                      {"", "greenPower", "advanced", "True"},
                                                      {"", "bluePower", "advanced", "True"},
                                                      {"", "zeroThreshold", "advanced", "True"},
                                                      {"", "lambda", "advanced", "True"}})
            attributes.push_back({owner, row.member, row.attribute, row.literal});
    sdktest::expectMemberAttributes(attributes);

    const auto delayMade = layerplugintest::makeByName<kavel::FrameDelayLayerModifier>("FrameDelayLayerModifier");
    ASSERT_NE(delayMade.get(), nullptr);
    EXPECT_EQ(delayMade->blendingMode.getValue(), kavel::BlendingMode::difference);
    const auto flowMade = layerplugintest::makeByName<kavel::OpticalFlowLayerModifier>("OpticalFlowLayerModifier");
    ASSERT_NE(flowMade.get(), nullptr);
    EXPECT_EQ(flowMade->numIterations.getValue(), 1);
    kavel::OpticalFlowModifiedTexture& block = flowMade->getEmbeddedObject();
    const std::pair<const char*, qix::Object*> own[] = {{"redPower", &block.redPower},
                                                        {"greenPower", &block.greenPower},
                                                        {"bluePower", &block.bluePower},
                                                        {"zeroThreshold", &block.zeroThreshold},
                                                        {"lambda", &block.lambda}};
    for (const auto& [name, member] : own)
    {
        EXPECT_EQ(flowMade->getVariableByName(name), member) << name;
        EXPECT_EQ(member->getOwner(), flowMade.get()) << name;
    }
    EXPECT_DOUBLE_EQ(block.redPower.getValue(), 0.2989);
    EXPECT_DOUBLE_EQ(block.zeroThreshold.getValue(), 0.01);
    EXPECT_EQ(flowMade->getVariableByName("currentLod"), nullptr);
    // Stored and loaded as the modifier's: the block's uniform follows.
    const qix::StatePtr state = qix::State::parse(qix::getCurrentExecutionContext(), "{lambda = 0.25}", "test");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(flowMade->loadFromState(qix::getCurrentExecutionContext(), *state));
    EXPECT_DOUBLE_EQ(block.lambda.getValue(), 0.25);
}

// --- CPU references ---------------------------------------------------------------------------

glm::vec4 premultiply(const glm::vec4& c)
{
    return {glm::vec3(c) * c.a, c.a};
}

// The frame delay's block: the previous frame P over the current one C by
// "difference" (or "normal") on premultiplied colours, un-premultiplied,
// mixed with C by the mask weight w.
glm::vec4 frameDelayReference(const glm::vec4& p, const glm::vec4& c, float w, bool normal = false)
{
    if (w == 0.0f)
        return c;
    const glm::vec4 s = premultiply(p), t = premultiply(c);
    glm::vec4 blended;
    if (t.a == 0.0f)
        blended = s;
    else if (s.a == 0.0f)
        blended = t;
    else if (normal)
        blended = glm::vec4(glm::vec3(s) + glm::vec3(t) * (1.0f - s.a), s.a + t.a - s.a * t.a);
    else
        blended = glm::vec4(glm::vec3(s) + glm::vec3(t) - 2.0f * glm::min(glm::vec3(s) * t.a, glm::vec3(t) * s.a),
                            s.a + t.a - s.a * t.a);
    if (blended.a > 0.0f)
        blended = glm::vec4(glm::vec3(blended) / blended.a, blended.a);
    return c + (blended - c) * w;
}

// A frame as the frame renderers hold it: premultiplied texels, rows from
// the bottom, read with indices held inside it.
struct FlowFrame
{
    int width = 0, height = 0;
    std::vector<glm::vec4> texels;

    glm::vec4 at(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return texels[static_cast<size_t>(y * width + x)];
    }
    // The next mip level: each texel the mean of the four below it.
    FlowFrame halved() const
    {
        FlowFrame half{width / 2, height / 2, {}};
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                half.texels.push_back(
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1))
                    * 0.25f);
        return half;
    }
};

FlowFrame flowFrame(const std::vector<glm::vec4>& picture, int width)
{
    FlowFrame frame{width, static_cast<int>(picture.size()) / width, {}};
    for (const glm::vec4& c : picture)
        frame.texels.push_back(premultiply(c));
    return frame;
}

struct FlowParameters
{
    glm::vec3 powers{0.2989f, 0.587f, 0.114f};
    float zeroThreshold = 0.01f;
    float lambda = 0.1f;
};

// The flow one level finds at texel (x, y) of current frame I against the
// previous one Q, after its threshold; its strength before the threshold
// goes to `strength`.
glm::vec2 flowAt(const FlowFrame& i, const FlowFrame& q, int x, int y, const FlowParameters& p,
                 float* strength = nullptr)
{
    const glm::vec4 idt = i.at(x, y) - q.at(x, y);
    const glm::vec4 idx = (q.at(x + 1, y) - q.at(x - 1, y)) + (i.at(x + 1, y) - i.at(x - 1, y));
    const glm::vec4 idy = (q.at(x, y + 1) - q.at(x, y - 1)) + (i.at(x, y + 1) - i.at(x, y - 1));
    const glm::vec4 gradmag = glm::sqrt(idx * idx + idy * idy + glm::vec4(p.lambda));
    const glm::vec4 vx = idt * idx / gradmag, vy = idt * idy / gradmag;
    glm::vec2 flow(-glm::dot(glm::vec3(vx), p.powers), -glm::dot(glm::vec3(vy), p.powers));
    const float s = glm::length(flow);
    if (strength != nullptr)
        *strength = s;
    if (s * p.zeroThreshold > 0.0f)
        flow = s < p.zeroThreshold
                   ? glm::vec2(0.0f)
                   : glm::normalize(flow) * (s - p.zeroThreshold) / std::max(1.0f - p.zeroThreshold, 0.001f);
    return flow;
}

glm::vec4 encodedFlow(const glm::vec2& flow)
{
    return {0.5f * flow.x + 0.5f, 0.5f * flow.y + 0.5f, 0.5f, 1.0f};
}

// One level drawn at the level's own size: each output texel reads the
// frames at the texel the same fraction of the way across, the flow of the
// level before being zero.
std::vector<glm::vec4> flowLevelReference(const FlowFrame& i, const FlowFrame& q, int width, int height,
                                          const FlowParameters& p)
{
    std::vector<glm::vec4> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int u = static_cast<int>((static_cast<float>(x) + 0.5f) / static_cast<float>(width) * i.width);
            const int v = static_cast<int>((static_cast<float>(y) + 0.5f) / static_cast<float>(height) * i.height);
            out.push_back(encodedFlow(flowAt(i, q, u, v, p)));
        }
    return out;
}

// --- Drawing ----------------------------------------------------------------------------------

// A generator whose picture changes with the frame: each update shows the
// picture `pictureAt` gives for the frame's number, straight float colours
// of width x height texels, rows from the bottom, read nearest. No texture
// before its first update, nor while `withPicture` is off.
class ProbeFrameStepGenerator : public kavel::LayerGenerator
{
public:
    std::function<std::vector<glm::vec4>(int)> pictureAt;
    graphics::GraphicsContext* context = nullptr;
    int width = 1, height = 1;
    bool withPicture = true;
    // The number of the frame shown; -1 before the first update.
    int shownFrame = -1;

    kavel::Texture* getTexture() override { return withPicture && shown != nullptr ? &shown->texture : nullptr; }
    glm::vec2 getResolution() const override { return {static_cast<float>(width), static_cast<float>(height)}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }
    void update(const kavel::FrameInformation& frame) override
    {
        LayerGenerator::update(frame);
        shownFrame = frame.number.getValue();
        shown.reset();
        if (!pictureAt || context == nullptr)
            return;
        shown = std::make_unique<modifiertest::FloatColourTexture>(*context, pictureAt(shownFrame), height);
        shown->texture.sampler.samplingParameters.setFilters(false, false);
    }

    QIX_CLASS(ProbeFrameStepGenerator, LayerGenerator)

private:
    std::unique_ptr<modifiertest::FloatColourTexture> shown;
};

class FrameHistoryTestClasses : public qix::Library
{
public:
    FrameHistoryTestClasses() { declare<ProbeFrameStepGenerator>(); }
    juce::String getName() const override { return "FrameHistoryTest"; }
};

// The fixture's layer shows the frame-step generator; each step is a frame
// of the fixture's clock, whose number the generator's picture follows, and
// the modifier runs on what the generator shows.
class FrameHistoryDrawing : public UtilityDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        UtilityDrawing::addLibraries(top);
        top.addSubLibrary(new FrameHistoryTestClasses());
    }

    void SetUp() override
    {
        UtilityDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        source = layertest::put<ProbeFrameStepGenerator>(layer->generator);
        source->context = &gpu();
        task->context.frameInformation.number.setValue(int64_t{0}, false);
    }

    void TearDown() override
    {
        if (modifier.get() != nullptr)
            modifier->unload(false);
        modifier = nullptr;
        UtilityDrawing::TearDown();
    }

    // A loaded modifier of the class drawing its frames into float targets,
    // read nearest; frames of width x height.
    template <class T>
    T* make(const char* className, int frameWidth, int frameHeight = 1)
    {
        if (modifier.get() != nullptr)
            modifier->unload(false);
        const qix::Ref<T> made = layerplugintest::makeByName<T>(className);
        if (made.get() == nullptr)
        {
            ADD_FAILURE() << "no " << className;
            return nullptr;
        }
        kavel::RenderingQuality& quality = made->rasterizeQuality;
        quality.automatic.setValue(false, false);
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        quality.samplingParameters.setFilters(false, false);
        quality.samplingParameters.anisotropy.setValue(1, false);
        made->preload(nullptr);
        EXPECT_NE(made->getLoadTime(), -1.0);
        modifier = made.get();
        width = frameWidth;
        height = frameHeight;
        canvas.resolution = {static_cast<float>(width), static_cast<float>(height)};
        source->width = width;
        source->height = height;
        source->pictureAt = [this](int n) { return changing(n); };
        return made.get();
    }

    // The number of the fixture's frame.
    int frameNumber() const { return static_cast<int>(task->context.frameInformation.number.getValue()); }

    // The next frame of the fixture's clock: the generator shows that
    // frame's picture and the modifier runs on it (none for no picture).
    kavel::Texture* step()
    {
        task->context.frameInformation.number.setValue(int64_t{frameNumber() + 1}, false);
        source->update(task->context.frameInformation);
        EXPECT_EQ(source->shownFrame, frameNumber());
        return kavel::LayerModifier::callModify(*modifier, {source->getTexture(), nullptr, &canvas});
    }

    // The next frame through the modifier, drawn back; empty for none.
    std::vector<glm::vec4> drawStep()
    {
        kavel::Texture* out = step();
        return out != nullptr ? renderTexture(out, width, height) : std::vector<glm::vec4>();
    }

    // The generator's picture of frame n.
    std::vector<glm::vec4> pictureOf(int n) const { return source->pictureAt(n); }

    // A picture that changes with the frame number: colours of every kind,
    // some translucent, one transparent.
    std::vector<glm::vec4> changing(int n) const
    {
        std::vector<glm::vec4> picture;
        for (int k = 0; k < width * height; ++k)
        {
            const float t = static_cast<float>((k * 7 + n * 3) % 11) / 10.0f;
            const float alpha = k % 4 == 3 ? 0.5f : (k % 9 == 5 ? 0.0f : 1.0f);
            picture.push_back({t, 1.0f - t, 0.25f + 0.5f * t * t, alpha});
        }
        return picture;
    }

    qix::Ref<kavel::FrameDelayBasedLayerModifier> modifier;
    ProbeFrameStepGenerator* source = nullptr;
    kavel::SimpleCanvas canvas;
    int width = 1, height = 1;
};

std::vector<glm::vec4> delayed(const std::vector<glm::vec4>& previous, const std::vector<glm::vec4>& current, float w,
                               bool normal = false)
{
    std::vector<glm::vec4> out;
    for (size_t k = 0; k < current.size(); ++k)
        out.push_back(premultiply(frameDelayReference(previous[k], current[k], w, normal)));
    return out;
}

TEST_F(FrameHistoryDrawing, TheFirstCallAnswersNoneAndEachLaterOneCombinesItsFrameWithTheOneBefore)
{
    auto* delay = make<kavel::FrameDelayLayerModifier>("FrameDelayLayerModifier", 6, 2);
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(step(), nullptr) << "nothing stored yet";
    for (int k = 1; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        kavel::Texture* out = step();
        const int n = frameNumber();
        ASSERT_NE(pictureOf(n), pictureOf(n - 1)) << "the picture changes with the frame";
        ASSERT_EQ(out, &delay->getFrameDelayTexture());
        // The renderers alternate: the previous frame is never the target
        // just drawn, and only the two frame textures exist.
        kavel::FrameBufferRenderer& newest = delay->getFrameRenderer(delay->getCurrentIndex());
        kavel::FrameBufferRenderer& other = delay->getFrameRenderer(1 - delay->getCurrentIndex());
        ASSERT_FALSE(newest.outputTextures.empty());
        ASSERT_FALSE(other.outputTextures.empty());
        EXPECT_EQ(delay->getFrameDelayTexture().inputTexture.get(), newest.outputTextures[0].get());
        EXPECT_EQ(delay->getFrameDelayTexture().previousTexture.get(), other.outputTextures[0].get());
        EXPECT_NE(newest.outputTextures[0].get(), other.outputTextures[0].get());
        EXPECT_EQ(delay->getCurrentIndex(), (k + 1) % 2);
        // This frame's picture combined with the one of the frame before.
        EXPECT_TRUE(near(renderTexture(out, width, height), delayed(pictureOf(n - 1), pictureOf(n), 1.0f)));
    }

    // A frame without picture: none, and the stored frame stays for the
    // next one.
    const int stored = frameNumber();
    const int index = delay->getCurrentIndex();
    source->withPicture = false;
    EXPECT_EQ(step(), nullptr);
    EXPECT_EQ(delay->getCurrentIndex(), index);
    source->withPicture = true;
    const std::vector<glm::vec4> drawn = drawStep();
    EXPECT_TRUE(near(drawn, delayed(pictureOf(stored), pictureOf(frameNumber()), 1.0f)));
}

TEST_F(FrameHistoryDrawing, AChangeOfTheRasterizeQualityOrOfOneOfItsMembersDropsTheHistory)
{
    auto* delay = make<kavel::FrameDelayLayerModifier>("FrameDelayLayerModifier", 4);
    ASSERT_NE(delay, nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the quality", [&] { delay->rasterizeQuality.changed(); }},
        {"its pixel type", [&] { delay->rasterizeQuality.pixelType.setValue(graphics::PixelType::hdr16Bits); }},
        {"its sampling", [&] { delay->rasterizeQuality.samplingParameters.anisotropy.setValue(2); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        step();
        ASSERT_NE(step(), nullptr);
        c.change();
        EXPECT_EQ(step(), nullptr);
        EXPECT_NE(step(), nullptr);
    }
    // Unloading drops it too.
    delay->unload(false);
    delay->preload(nullptr);
    EXPECT_EQ(step(), nullptr);
}

TEST_F(FrameHistoryDrawing, TheFrameDelayBlendsTheFramesAndMixesTheCurrentOneByTheMaskWeight)
{
    auto* delay = make<kavel::FrameDelayLayerModifier>("FrameDelayLayerModifier", 6, 2);
    ASSERT_NE(delay, nullptr);
    // A still opaque input: every texel black by "difference".
    std::vector<glm::vec4> still = changing(0);
    for (glm::vec4& c : still)
        c.a = 1.0f;
    source->pictureAt = [&](int) { return still; };
    step();
    EXPECT_TRUE(near(drawStep(), std::vector<glm::vec4>(still.size(), {0.0f, 0.0f, 0.0f, 1.0f})));
    source->pictureAt = [this](int n) { return changing(n); };

    // The weight is the intensity here: 0 shows the current frame, 1 the
    // blend, and every weight between the same share of the way from the
    // current frame to the blend, so that a weight near 0 shows nearly the
    // current frame.
    std::vector<std::vector<glm::vec4>> drawn;
    for (const float w : {0.0f, 0.001f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(w);
        delay->intensity.setValue(w, false);
        // The same two pictures for every weight.
        task->context.frameInformation.number.setValue(int64_t{0}, false);
        step();
        drawn.push_back(drawStep());
        EXPECT_TRUE(near(drawn.back(), delayed(changing(1), changing(2), w)));
    }
    EXPECT_TRUE(near(drawn[0], premultiplied(changing(2))));
    ASSERT_EQ(drawn[0].size(), drawn[1].size());
    for (size_t k = 0; k < drawn[0].size(); ++k)
        EXPECT_LT(glm::length(drawn[0][k] - drawn[1][k]), 3e-3f) << k;

    // Another mode, and one without technique, which blends as the normal one.
    delay->intensity.setValue(1.0, false);
    for (const int mode : {kavel::BlendingMode::normal, kavel::BlendingMode::passThrough})
    {
        SCOPED_TRACE(mode);
        delay->blendingMode.setValue(mode);
        step();
        const std::vector<glm::vec4> blended = drawStep();
        EXPECT_TRUE(near(blended, delayed(pictureOf(frameNumber() - 1), pictureOf(frameNumber()), 1.0f, true)));
    }
}

class OpticalFlowDrawing : public FrameHistoryDrawing
{
protected:
    kavel::OpticalFlowLayerModifier* makeFlow(int frameWidth, int frameHeight, int levels, bool mipMaps)
    {
        auto* flow = make<kavel::OpticalFlowLayerModifier>("OpticalFlowLayerModifier", frameWidth, frameHeight);
        if (flow == nullptr)
            return nullptr;
        flow->rasterizeQuality.enableMipMapping.setValue(mipMaps, false);
        flow->numIterations.setValue(levels, true);
        return flow;
    }

    // An opaque grey picture of `value` per texel.
    std::vector<glm::vec4> grey(const std::function<float(int, int)>& value) const
    {
        std::vector<glm::vec4> picture;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const float v = value(x, y);
                picture.push_back({v, 0.5f * v + 0.25f, 1.0f - v, 1.0f});
            }
        return picture;
    }

    // A pattern with detail at every scale, moved by (dx, dy) texels.
    std::vector<glm::vec4> pattern(int dx, int dy) const
    {
        return grey([&](int x, int y) {
            const int u = x - dx, v = y - dy;
            return 0.5f + 0.3f * std::sin(0.9f * static_cast<float>(u)) * std::cos(0.7f * static_cast<float>(v))
                   + 0.02f * static_cast<float>(u + 2 * v);
        });
    }

    // The generator shows the pattern moving by (dx, dy) texels a frame.
    void showMoving(int dx, int dy)
    {
        source->pictureAt = [this, dx, dy](int n) { return pattern(n * dx, n * dy); };
    }
};

TEST_F(OpticalFlowDrawing, OneLevelGivesTheFullResolutionEstimateOfTheShiftWithItsSignAndItsBorders)
{
    struct Case
    {
        const char* what;
        int dx, dy;
        float lambda;
    };
    const Case cases[] = {{"right", 1, 0, 0.1f}, {"left", -1, 0, 0.1f}, {"up", 0, 1, 0.1f}, {"lambda", 1, 0, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* flow = makeFlow(8, 6, 1, false);
        ASSERT_NE(flow, nullptr);
        // Set on the modifier, read by the block.
        auto* lambda = dynamic_cast<qix::PositiveReal*>(flow->getVariableByName("lambda"));
        ASSERT_NE(lambda, nullptr);
        lambda->setValue(c.lambda, true);
        EXPECT_FLOAT_EQ(static_cast<float>(flow->getEmbeddedObject().lambda.getValue()), c.lambda);
        showMoving(c.dx, c.dy);
        EXPECT_EQ(step(), nullptr);
        kavel::Texture* out = step();
        const std::vector<glm::vec4> before = pictureOf(frameNumber() - 1), after = pictureOf(frameNumber());
        ASSERT_EQ(out, &flow->getEmbeddedObject());
        EXPECT_EQ(flow->getEmbeddedObject().previousIterationTexture.get(), flow->getZeroFlowTexture());
        for (int k = 0; k < kavel::OpticalFlowLayerModifier::maximumLevels; ++k)
            EXPECT_TRUE(flow->getLevelRenderer(k).outputTextures.empty()) << "level " << k;
        FlowParameters parameters;
        parameters.lambda = c.lambda;
        const std::vector<glm::vec4> expected =
            flowLevelReference(flowFrame(after, width), flowFrame(before, width), width, height, parameters);
        const std::vector<glm::vec4> drawn = renderTexture(out, width, height);
        ASSERT_EQ(drawn.size(), expected.size());
        glm::vec2 mean(0.0f);
        for (size_t k = 0; k < drawn.size(); ++k)
        {
            EXPECT_LT(glm::length(drawn[k] - expected[k]), 1e-3f) << "texel " << k % width << ", " << k / width;
            mean += glm::vec2(drawn[k]) - glm::vec2(0.5f);
        }
        // The motion's direction.
        if (c.dx != 0)
            EXPECT_GT(mean.x * static_cast<float>(c.dx), 0.0f);
        if (c.dy != 0)
            EXPECT_GT(mean.y * static_cast<float>(c.dy), 0.0f);
    }
}

TEST_F(OpticalFlowDrawing, AFlowWeakerThanTheThresholdPassesTheLevelBeforeAndAZeroMaskShowsTheFrame)
{
    auto* flow = makeFlow(8, 4, 1, false);
    ASSERT_NE(flow, nullptr);
    flow->getEmbeddedObject().zeroThreshold.setValue(0.3, true);
    // A ramp moving one texel to the right a frame.
    source->pictureAt = [this](int n) {
        return grey([n](int x, int) { return 0.4f + 0.05f * static_cast<float>(x - n); });
    };
    step();
    const std::vector<glm::vec4> drawn = drawStep();
    const std::vector<glm::vec4> before = pictureOf(frameNumber() - 1), after = pictureOf(frameNumber());
    ASSERT_EQ(drawn.size(), after.size());
    FlowParameters parameters;
    parameters.zeroThreshold = 0.3f;
    int weak = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            float strength = 0.0f;
            flowAt(flowFrame(after, width), flowFrame(before, width), x, y, parameters, &strength);
            if (strength <= 0.0f || strength >= 0.3f)
                continue;
            ++weak;
            EXPECT_TRUE(utilitytest::UtilityDrawing::within({drawn[static_cast<size_t>(y * width + x)]},
                                                            {{0.5f, 0.5f, 0.5f, 1.0f}}))
                << x << ", " << y;
        }
    EXPECT_GT(weak, 0) << "no texel moved weakly";

    // Where the mask is 0 the current frame shows, translucent texels too.
    flow->intensity.setValue(0.0, false);
    source->pictureAt = [this](int n) { return changing(n); };
    step();
    const std::vector<glm::vec4> shown = drawStep();
    EXPECT_TRUE(near(shown, premultiplied(changing(frameNumber()))));
}

TEST_F(OpticalFlowDrawing, FourLevelsDrawLevelsThreeTwoAndOneInOrderEachOnItsOwnMipLevel)
{
    auto* flow = makeFlow(48, 24, 4, true);
    ASSERT_NE(flow, nullptr);
    // What each pass read: the level set when its result was taken up.
    class PassLog : public qix::View
    {
    public:
        explicit PassLog(kavel::OpticalFlowModifiedTexture& watched) : block(watched) { observe(&block, false); }
        ~PassLog() override { unobserveAll(); }
        void objectChanged(qix::Object* /*observed*/, qix::Object* origin) override
        {
            if (origin != &block.previousIterationTexture)
                return;
            if (auto* level = dynamic_cast<kavel::Sampler2dTexture*>(block.previousIterationTexture.get()))
                passes.push_back({block.currentLod.getValue(), level->resolution.width.getValue(),
                                  level->resolution.height.getValue()});
        }
        kavel::OpticalFlowModifiedTexture& block;
        std::vector<std::array<int, 3>> passes;
    };
    PassLog log(flow->getEmbeddedObject());
    showMoving(1, 1);
    step();
    ASSERT_NE(step(), nullptr);
    const std::vector<glm::vec4> before = pictureOf(frameNumber() - 1), after = pictureOf(frameNumber());
    const std::vector<std::array<int, 3>> expected = {{3, 8, 4}, {2, 12, 6}, {1, 24, 12}};
    EXPECT_EQ(log.passes, expected);
    EXPECT_EQ(flow->getEmbeddedObject().currentLod.getValue(), 0);
    EXPECT_EQ(flow->getEmbeddedObject().previousIterationTexture.get(),
              flow->getLevelRenderer(1).outputTextures.empty() ? nullptr
                                                               : flow->getLevelRenderer(1).outputTextures[0].get());
    EXPECT_TRUE(flow->getLevelRenderer(0).outputTextures.empty()) << "the finest level is the block itself";

    // The coarsest, on zero flow: 8 x 4 texels over the frames' third mip
    // level of 6 x 3.
    kavel::FrameBufferRenderer& coarsest = flow->getLevelRenderer(3);
    ASSERT_FALSE(coarsest.outputTextures.empty());
    const FlowFrame i = flowFrame(after, width).halved().halved().halved();
    const FlowFrame q = flowFrame(before, width).halved().halved().halved();
    ASSERT_EQ(i.width, 6);
    const std::vector<glm::vec4> expected3 = flowLevelReference(i, q, 8, 4, FlowParameters());
    const std::vector<glm::vec4> drawn = renderTexture(coarsest.outputTextures[0].get(), 8, 4);
    ASSERT_EQ(drawn.size(), expected3.size());
    for (size_t k = 0; k < drawn.size(); ++k)
        EXPECT_LT(glm::length(drawn[k] - expected3[k]), 1e-3f) << "texel " << k % 8 << ", " << k / 8;
}

TEST_F(OpticalFlowDrawing, TheCoarsestPassReadsTheMipLevelOfItsNumber)
{
    // Level 1 of 16 x 8 frames is 8 x 4, as their first mip level: each of
    // its texels reads the texel below it there, not the full frames.
    auto* flow = makeFlow(16, 8, 2, true);
    ASSERT_NE(flow, nullptr);
    showMoving(1, 0);
    step();
    ASSERT_NE(step(), nullptr);
    const std::vector<glm::vec4> before = pictureOf(frameNumber() - 1), after = pictureOf(frameNumber());
    kavel::FrameBufferRenderer& level = flow->getLevelRenderer(1);
    ASSERT_FALSE(level.outputTextures.empty());
    EXPECT_EQ(level.getResolution(), glm::ivec2(8, 4));
    const FlowFrame i = flowFrame(after, width), q = flowFrame(before, width);
    const FlowParameters parameters;
    const std::vector<glm::vec4> expected = flowLevelReference(i.halved(), q.halved(), 8, 4, parameters);
    const std::vector<glm::vec4> onTheFullFrames = flowLevelReference(i, q, 8, 4, parameters);
    float apart = 0.0f;
    for (size_t k = 0; k < expected.size(); ++k)
        apart = std::max(apart, glm::length(expected[k] - onTheFullFrames[k]));
    ASSERT_GT(apart, 0.01f) << "the levels would not tell apart";
    const std::vector<glm::vec4> drawn = renderTexture(level.outputTextures[0].get(), 8, 4);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t k = 0; k < drawn.size(); ++k)
        EXPECT_LT(glm::length(drawn[k] - expected[k]), 1e-3f) << "texel " << k % 8 << ", " << k / 8;
}

// Notes, for each change of the watched member, whether it came inside a
// volatile edit of its space.
class MipMappingEditLog : public qix::View
{
public:
    explicit MipMappingEditLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~MipMappingEditLog() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    qix::Object& variable;
    std::vector<bool> writes;
};

TEST_F(OpticalFlowDrawing, AnAutomaticQualityFollowsTheLevelsWithoutUndoStepsOfItsOwn)
{
    // In a space that records its changes.
    historytest::HistorySpace space("optical flow");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* flow = qix::Object::castTo<kavel::OpticalFlowLayerModifier>(
        qix::findClass("OpticalFlowLayerModifier")->createObject());
    ASSERT_NE(flow, nullptr);
    space.setRootObject(flow, true);
    space.enableTransactions(&sink);
    ASSERT_TRUE(flow->rasterizeQuality.automatic.getValue());
    {
        MipMappingEditLog log(flow->rasterizeQuality.enableMipMapping);
        flow->numIterations.setValue(3, true);
        EXPECT_TRUE(flow->rasterizeQuality.enableMipMapping.getValue());
        flow->numIterations.setValue(1, true);
        EXPECT_FALSE(flow->rasterizeQuality.enableMipMapping.getValue());
        ASSERT_EQ(log.writes.size(), 2u);
        EXPECT_TRUE(log.writes[0] && log.writes[1]) << "the quality's edits form no undo step of their own";
    }
    // Not automatic: left alone.
    flow->rasterizeQuality.automatic.setValue(false, true);
    flow->numIterations.setValue(3, true);
    EXPECT_FALSE(flow->rasterizeQuality.enableMipMapping.getValue());
    program->rendering()->removeObjectSpace(&space);
}

// The reaction to the levels off the rendering thread: a suite of its own,
// the only one here that starts a thread.
class OpticalFlowElsewhere : public UtilityDrawing
{
};

TEST_F(OpticalFlowElsewhere, LevelsSetOnAnotherThreadLeaveTheQualityAlone)
{
    const auto here = layerplugintest::makeByName<kavel::OpticalFlowLayerModifier>("OpticalFlowLayerModifier");
    const auto other = layerplugintest::makeByName<kavel::OpticalFlowLayerModifier>("OpticalFlowLayerModifier");
    ASSERT_NE(here.get(), nullptr);
    ASSERT_NE(other.get(), nullptr);
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    here->numIterations.setValue(3, true);
    EXPECT_TRUE(here->rasterizeQuality.enableMipMapping.getValue());
    ASSERT_TRUE(other->rasterizeQuality.automatic.getValue());
    std::thread elsewhere([&] { other->numIterations.setValue(3, true); });
    elsewhere.join();
    EXPECT_EQ(other->numIterations.getValue(), 3);
    EXPECT_FALSE(other->rasterizeQuality.enableMipMapping.getValue());
}

TEST_F(OpticalFlowDrawing, SeveralLevelsWithoutMipMapsAreWarnedAbout)
{
    const auto flow = layerplugintest::makeByName<kavel::OpticalFlowLayerModifier>("OpticalFlowLayerModifier");
    ASSERT_NE(flow.get(), nullptr);
    flow->rasterizeQuality.automatic.setValue(false, false);
    struct Case
    {
        int levels;
        bool mipMaps;
        bool warned;
    };
    for (const Case& c : {Case{2, false, true}, Case{10, false, true}, Case{2, true, false}, Case{1, false, false}})
    {
        SCOPED_TRACE(c.levels);
        flow->numIterations.setValue(c.levels, false);
        flow->rasterizeQuality.enableMipMapping.setValue(c.mipMaps, false);
        qix::SuccessStatus status;
        EXPECT_EQ(flow->checkValidity(status), !c.warned);
        EXPECT_EQ(status.getState(), c.warned ? qix::SuccessState::warning : qix::SuccessState::success);
        EXPECT_EQ(status.getMessage(),
                  c.warned ? juce::String("Using multiple iterations is useless if mipmap are not enabled!")
                           : juce::String());
    }
}

// --- Programs ---------------------------------------------------------------------------------

using FrameHistoryShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(FrameHistoryShaderProgram, EveryProgramTheFrameHistoryModifiersHandOutValidates)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}, {0.1f, 0.2f, 0.3f, 0.5f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 8.0f};
    struct Case
    {
        const char* what;
        const char* className;
        int levels;
    };
    for (const Case& c :
         {Case{"frame delay", "FrameDelayLayerModifier", 1}, Case{"one level", "OpticalFlowLayerModifier", 1},
          Case{"two levels", "OpticalFlowLayerModifier", 2}})
    {
        qix::OwnedVector<kavel::LayerModifier> stack;
        kavel::LayerModifier* modifier = append(stack, c.className);
        ASSERT_NE(modifier, nullptr);
        modifier->intensity.setValue(0.5, false);
        if (auto* flow = qix::Object::castTo<kavel::OpticalFlowLayerModifier>(modifier))
        {
            flow->rasterizeQuality.enableMipMapping.setValue(true, false);
            flow->numIterations.setValue(c.levels, true);
        }
        modifier->preload(nullptr);
        kavel::applyLayerModifiers(stack, {&input.texture, nullptr, &canvas});
        validate(c.what, kavel::applyLayerModifiers(stack, {&input.texture, nullptr, &canvas}));
        modifier->unload(false);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
