// 1,000 draws of a small plane per frame into a 256 x 256 target through a
// node renderer's draw step (blending mode, depth state, an alpha test and
// two fragment effects pushed around the concrete renderer's draw, then
// popped), against, in the same run (under xvfb-run), the same pushes, draw
// and pops made on the graphics renderer directly: the peer, which the draw
// step should stay within 1.2 times of. Every frame ends with glFinish; the
// ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKNode_bench --benchmark_filter=NodeRenderer

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int rendererBenchSize = 256;
constexpr int rendererBenchDraws = 1000;

class RendererBenchService : public qix::Service
{
public:
    RendererBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(RendererBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Draws the geometry's triangles in its uniform colour.
class RendererBenchNodeRenderer : public kavel::NodeRenderer
{
public:
    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& /*geometry*/,
                                              double /*opacity*/) override
    {
        return colorShader;
    }
    bool drawGeometry(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/,
                      kavel::Geometry& geometry, kavel::FragmentColorShader& shader) override
    {
        renderer.drawGeometry(shader, geometry, graphics::GeometryType::triangles);
        return true;
    }

    kavel::FragmentColorShader* colorShader = nullptr;

    QIX_CLASS(RendererBenchNodeRenderer, NodeRenderer, .attributes = {{"geometryRequirement", "\"triangles\""}})
};

class RendererBenchLibrary : public qix::Library
{
public:
    RendererBenchLibrary()
    {
        declare<RendererBenchService>();
        declare<RendererBenchNodeRenderer>();
    }
    juce::String getName() const override { return "NodeRendererBench"; }
};

// The plane, the node renderer with its two effects, and the target.
struct RendererBenchHost : graphicsbench::RenderingBenchHost<RendererBenchService>
{
    RendererBenchHost() : RenderingBenchHost(new RendererBenchLibrary(), "node renderer bench")
    {
        nodeRenderer =
            qix::Object::castTo<RendererBenchNodeRenderer>(qix::findClass("RendererBenchNodeRenderer")->createObject());
        for (int i = 0; i < 2; ++i)
        {
            auto* effect = new kavel::AlphaTestFragmentModifier();
            effect->threshold.setValue(0.001 * (i + 1), false);
            nodeRenderer->effects.append(effect, false);
        }
        nodeRenderer->depthBuffer.alphaThreshold.setValue(0.01, false);
        if (context != nullptr)
            nodeRenderer->colorShader =
                service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    }

    ~RendererBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
    }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    qix::Ref<RendererBenchNodeRenderer> nodeRenderer;
    kavel::AlphaTestFragmentModifier peerAlphaTest;
};

struct RendererBenchTarget
{
    explicit RendererBenchTarget(graphics::GLGraphicsContext& context)
    {
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {rendererBenchSize, rendererBenchSize}, true, true);
        target.initialize(&context, nullptr, "node renderer bench", false);
    }

    kavel::FrameBufferRenderer target;
};

// One frame of the draws, made by `draw` inside the camera; false without a
// frame buffer.
template <class Draw>
bool drawFrame(RendererBenchHost& d, RendererBenchTarget& target, int64_t frame, const Draw& draw)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    if (!target.target.bindFrameBuffer())
        return false;
    d.context->resetRenderState();
    target.target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, true);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    renderer.enterCamera();
    for (int i = 0; i < rendererBenchDraws; ++i)
        draw(renderer);
    renderer.leaveCamera();
    target.target.endRender(frame);
    return true;
}

template <class Draw>
void runDraws(benchmark::State& state, const Draw& draw)
{
    RendererBenchHost& d = graphicsbench::getHost<RendererBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    if (d.nodeRenderer.get() == nullptr || d.nodeRenderer->colorShader == nullptr)
    {
        state.SkipWithError("no node renderer or colour shader");
        return;
    }
    RendererBenchTarget target(*d.context);
    // The first frame generates and compiles the programs and builds the plane.
    if (!drawFrame(d, target, 1, [&](kavel::GraphicsRenderer& r) { return draw(d, r); }))
    {
        state.SkipWithError("the plane could not be drawn");
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!drawFrame(d, target, frame++, [&](kavel::GraphicsRenderer& r) { return draw(d, r); }))
        {
            state.SkipWithError("the plane could not be drawn");
            break;
        }
        d.gl->finish();
    }
    state.counters["draws/frame"] = rendererBenchDraws;
}

void BM_NodeRendererDrawStep(benchmark::State& state)
{
    kavel::Pure3dLayerInterpreter interpreter(false, false);
    runDraws(state, [&interpreter](RendererBenchHost& d, kavel::GraphicsRenderer& renderer) {
        d.nodeRenderer->render(renderer, interpreter, *d.plane, 1.0);
        return true;
    });
}

// The peer: what the draw step pushes, draws and pops, called directly.
void BM_NodeRendererSamePushesByHand(benchmark::State& state)
{
    runDraws(state, [](RendererBenchHost& d, kavel::GraphicsRenderer& renderer) {
        RendererBenchNodeRenderer& r = *d.nodeRenderer;
        renderer.pushBlendingMode(static_cast<int32_t>(r.blendingMode.getValue()));
        renderer.pushDepthState(r.depthBuffer.test.getValue(), r.depthBuffer.write.getValue());
        d.peerAlphaTest.threshold.setValue(r.depthBuffer.alphaThreshold.getValue(), false);
        renderer.pushFragmentModifier(d.peerAlphaTest);
        for (int i = 0; i < r.effects.size(); ++i)
            renderer.pushFragmentModifier(*r.effects.getElement(i));
        renderer.drawGeometry(*r.colorShader, *d.plane, graphics::GeometryType::triangles);
        for (int i = 0; i < r.effects.size(); ++i)
            renderer.popFragmentModifier();
        renderer.popFragmentModifier();
        renderer.popDepthState();
        renderer.popBlendingMode();
        return true;
    });
}

BENCHMARK(BM_NodeRendererDrawStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NodeRendererSamePushesByHand)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
