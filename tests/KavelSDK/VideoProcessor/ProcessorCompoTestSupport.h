#pragma once

// Processor compositions under test: a uniform layer generator that can
// point at a rasterizer, a modifier that recolours to green, post-processors
// that answer a texture of the test's choosing or record the size they
// render at, a placement of a known matrix, a rasterizer of any canvas, a
// renderable that counts its renders and a loader of state texts.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/Renderer/PixelReadBackTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>
#include <KavelSDK/VideoProcessor/VirtualScreen.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/SamplingParameters.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace processorcompotest
{
// A picture of one colour at a size of the test's choosing; its "processor"
// says which rasterizer it shows.
class ChainTestGenerator : public kavel::LayerGenerator
{
public:
    ChainTestGenerator() { picture.color.setValue(1.0, 0.0, 0.0, 1.0); }

    qix::WeakPointer<kavel::VideoRasterizer> processor;
    kavel::UniformTexture picture;
    glm::vec2 size{64.0f, 64.0f};

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return size; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }

    QIX_CLASS(ChainTestGenerator, LayerGenerator, .members = {{QIX_MEMBER(processor)}})
};

// Recolours the whole picture to opaque green.
class GreenTestModifier : public kavel::LayerModifier
{
public:
    GreenTestModifier() { green.color.setValue(0.0, 1.0, 0.0, 1.0); }

    kavel::UniformTexture green;
    int runs = 0;

    kavel::Texture* modify(const kavel::LayerTexture& /*input*/) override
    {
        ++runs;
        return &green;
    }

    QIX_CLASS(GreenTestModifier, LayerModifier)
};

// Answers `answer` (none unless told) and remembers what it was given.
class AnsweringTestPostProcessor : public kavel::VideoPostProcessor
{
public:
    kavel::Texture* answer = nullptr;
    kavel::Texture* received = nullptr;
    int calls = 0;

    kavel::Texture* process(kavel::VideoRasterizer& /*rasterizer*/, kavel::Texture* color,
                            kavel::DepthMap* /*depth*/) override
    {
        ++calls;
        received = color;
        return answer;
    }

    QIX_CLASS(AnsweringTestPostProcessor, VideoPostProcessor)
};

// Draws the picture as it is and writes down the size of the frame buffer
// bound for each render.
class SizeRecordingPostProcessor : public kavel::RenderedVideoPostProcessor
{
public:
    std::vector<glm::ivec2> sizes;

    void render(kavel::GraphicsRenderer& renderer, kavel::VideoRasterizer& /*rasterizer*/,
                kavel::Texture* texture) override
    {
        const graphics::FrameBuffer* bound = frameBufferRenderer.frameBuffer;
        sizes.push_back(bound != nullptr ? glm::ivec2(static_cast<int>(bound->getParameters().width.getValue()),
                                                      static_cast<int>(bound->getParameters().height.getValue()))
                                         : glm::ivec2(-1));
        renderer.drawTexture(texture, 1.0);
    }

    QIX_CLASS(SizeRecordingPostProcessor, RenderedVideoPostProcessor)
};

// A placement that scales by a half about the origin.
class HalfTestPlacement : public kavel::Placement2d
{
public:
    void setFromMatrix(const glm::mat4& /*matrix*/) override {}
    void updateTransform(kavel::Transform2d& transform) override
    {
        if (auto* h = dynamic_cast<kavel::Homogeneous2dTransform*>(&transform))
            h->matrix.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f));
    }
    qix::Class* getTransformClass() const override { return kavel::Homogeneous2dTransform::getStaticClass(); }

    QIX_CLASS(HalfTestPlacement, Placement2d)
};

// A rasterizer whose canvas is whatever the test says.
class CanvasTestRasterizer : public kavel::VideoRasterizer
{
public:
    glm::vec2 canvas{64.0f, 64.0f};

    glm::vec2 getResolution() const override { return canvas; }
    bool rasterize(kavel::VideoRasterizerInfoMap& /*map*/, kavel::GraphicsRenderer& /*renderer*/) override
    {
        return true;
    }

    QIX_CLASS(CanvasTestRasterizer, VideoRasterizer)
};

// An element owning a processor composition that is no projector.
class CompoHolderTestElement : public kavel::Element
{
public:
    kavel::ProcessorCompo output;

    QIX_CLASS(CompoHolderTestElement, Element, .members = {{QIX_MEMBER(output)}})
};

// The one kind of virtual screen, for the tests.
class TestVirtualScreen : public kavel::VirtualScreen
{
public:
    QIX_CLASS(TestVirtualScreen, VirtualScreen)
};

// A baker of compositions whose proxy is shown without a baked file; when
// the proxy is deactivated it notes whether the composition's signal
// monitor still holds its frozen frame.
class MonitorWatchingTestBaker : public kavel::CompoBaker
{
public:
    const kavel::VideoSignalMonitor* monitor = nullptr;
    int proxyDeactivations = 0;
    bool monitorHeldAtProxyDeactivation = false;

    juce::String getBakedFileExtension() const override { return "test"; }
    kavel::Task* createBakeTask(juce::String& /*errorText*/) override { return nullptr; }
    kavel::Element* createProxyElement() override { return new ChainTestGenerator(); }
    void onProxyDeactivated() override
    {
        ++proxyDeactivations;
        monitorHeldAtProxyDeactivation =
            monitor != nullptr && !monitor->getFrozenFrameRenderer().outputTextures.empty();
    }
    bool showProxy() { return getProxySpace().setRootElement(createProxyElement(), nullptr, isProxyActive()); }

    QIX_CLASS(MonitorWatchingTestBaker, CompoBaker)
};

// Counts the renders of the content it stands for.
class RenderCountingContent : public kavel::Renderable
{
public:
    int renders = 0;

    void render3d(kavel::GraphicsRenderer& /*renderer*/, kavel::LayerInterpreter& /*interpreter*/) override
    {
        ++renders;
    }

    QIX_CLASS(RenderCountingContent, Renderable)
};

class ProcessorCompoTestClasses : public qix::Library
{
public:
    ProcessorCompoTestClasses()
    {
        declare<ChainTestGenerator>();
        declare<GreenTestModifier>();
        declare<AnsweringTestPostProcessor>();
        declare<SizeRecordingPostProcessor>();
        declare<HalfTestPlacement>();
        declare<CanvasTestRasterizer>();
        declare<CompoHolderTestElement>();
        declare<MonitorWatchingTestBaker>();
        declare<TestVirtualScreen>();
        declare<RenderCountingContent>();
    }
    juce::String getName() const override { return "ProcessorCompoTest"; }
};

using offscreentest::Rgba;

// Loads the state text into a new T, which must say nothing, then lets the
// check look at it.
template <class T>
void expectLoadsQuietly(const char* text, const std::function<void(const T&)>& check)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    ASSERT_NE(state, nullptr);
    const qix::Ref<T> loaded(new T());
    EXPECT_TRUE(loaded->loadFromState(context, *state));
    EXPECT_EQ(report, "");
    check(*loaded);
}

// A processor composition of width × height, live in the test's element
// space, holding one layer of a red ChainTestGenerator drawn over the whole
// target; an output map shows its rasterizer, frames are stepped by hand.
class ProcessorCompoTest : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new ProcessorCompoTestClasses()); }

    void TearDown() override
    {
        output.reset();
        task->space.clearRootElement();
        compo = nullptr;
        ElementTest::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    template <class T, class P>
    static T* put(P& pointer)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        pointer.set(made, false);
        return made;
    }

    // A new processor composition of that size, with its layer, as the root
    // of the test's space.
    void makeCompo(int width, int height)
    {
        output.reset();
        task->space.clearRootElement();
        compo = new kavel::ProcessorCompo();
        compo->label.setValue("output", false);
        compo->processor.resolution.setResolution(width, height);
        layer = new kavel::Layer();
        layer->label.setValue("layer", false);
        compo->renderables.append(layer, false);
        generator = put<ChainTestGenerator>(layer->generator);
        generator->size = {static_cast<float>(width), static_cast<float>(height)};
        renderer = put<kavel::SingleLayerRenderer>(layer->renderer);
        renderer->placement.set(nullptr, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
        makeOutput();
    }

    // The map an output shows the composition's rasterizer through.
    void makeOutput()
    {
        output = std::make_unique<kavel::VideoRasterizerInfoMap>();
        output->contentRenderable.set(&compo->renderableScene, false);
        output->setOwner(&gpu(), compo.get());
    }

    // The next frame: the composition updated, then its output's picture.
    kavel::Texture* step()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
        output->update(frame.number.getValue());
        return output->getTexture(compo->processor);
    }

    // The texture over a transparent width × height frame, rows from the top.
    std::vector<Rgba> read(kavel::Texture* texture, int width, int height)
    {
        std::vector<Rgba> pixels;
        if (texture == nullptr)
            return pixels;
        const std::vector<glm::vec4> raw = offscreentest::drawFrame(
            gpu(), width, height, glm::vec4(0.0f),
            [texture](kavel::GraphicsRenderer& r) { r.drawTexture(texture, 1.0); }, graphics::PixelType::clamped8Bits);
        pixels.resize(raw.size());
        for (size_t k = 0; k < raw.size(); ++k)
        {
            const size_t row = k / static_cast<size_t>(width);
            const size_t column = k % static_cast<size_t>(width);
            const glm::vec4& p = raw[(static_cast<size_t>(height) - 1 - row) * static_cast<size_t>(width) + column];
            pixels[k] = {channel(p.r), channel(p.g), channel(p.b), channel(p.a)};
        }
        return pixels;
    }

    // Linear filters land on each texel's centre one to one; the default
    // anisotropic footprint mixes in the neighbours on Mesa even then. The
    // test's own, as it must live no longer than the test's classes.
    const graphics::SamplingParameters& texelForTexel()
    {
        texelSampling.anisotropy.setValue(1, false);
        return texelSampling;
    }

    static int channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }

    // Every pixel of a width × height picture near one colour.
    static void expectUniform(const std::vector<Rgba>& pixels, int width, int height, const Rgba& expected,
                              int tolerance)
    {
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
        offscreentest::expectPixels(
            pixels, width, [&expected](int, int) { return expected; }, tolerance);
    }

    graphics::SamplingParameters texelSampling;
    qix::Ref<kavel::ProcessorCompo> compo;
    kavel::Layer* layer = nullptr;
    ChainTestGenerator* generator = nullptr;
    kavel::SingleLayerRenderer* renderer = nullptr;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> output;
};
} // namespace processorcompotest
