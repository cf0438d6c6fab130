// One frame of 1,000 nodes, each a 10 x 10 plane generator drawn by one
// user in uniform white, their placements moving every frame, into a
// 512 x 512 target: through the nodes (the generators' chains, the users,
// the model matrices the nodes push); against, in the same run (under
// xvfb-run), the same planes drawn through the concrete renderer with their
// model matrices pushed by hand (the peer; the goal is within 1.3 times).
// Every frame ends with glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKNode_bench --benchmark_filter=NodeFrame

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace
{
constexpr int frameBenchSize = 512;
constexpr int frameBenchNodes = 1000;
constexpr int frameBenchPrecision = 10;

class FrameBenchService : public qix::Service
{
public:
    FrameBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(FrameBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Draws its node's triangles in white, as a surface renderer would.
class FrameBenchUser : public kavel::NodeUser
{
public:
    void render(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/, kavel::Geometry& geometry,
                double /*opacity*/) override
    {
        if (white != nullptr)
            renderer.drawGeometry(*white, geometry, graphics::GeometryType::triangles);
    }
    bool requiresPrimitiveType(int32_t kind) const override { return kind == graphics::GeometryType::triangles; }

    kavel::FragmentColorShader* white = nullptr;

    QIX_CLASS(FrameBenchUser, NodeUser)
};

class FrameBenchLibrary : public qix::Library
{
public:
    FrameBenchLibrary()
    {
        declare<FrameBenchService>();
        declare<FrameBenchUser>();
    }
    juce::String getName() const override { return "NodeFrameBench"; }
};

struct FrameBenchHost : graphicsbench::RenderingBenchHost<FrameBenchService>
{
    FrameBenchHost() : RenderingBenchHost(new FrameBenchLibrary(), "node frame bench")
    {
        if (context == nullptr)
            return;
        kavel::FragmentColorShader* white = service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f));
        for (int i = 0; i < frameBenchNodes; ++i)
        {
            qix::Ref<kavel::Node> node(new kavel::Node());
            auto* plane = new kavel::PlaneNodeGenerator();
            plane->size.setSize(0.05, 0.05, false);
            if (auto* geometry = qix::Object::castTo<kavel::PlaneGeometry>(plane->getGeometryObject(true)))
            {
                geometry->precision.x.setValue(frameBenchPrecision, false);
                geometry->precision.y.setValue(frameBenchPrecision, false);
            }
            node->setGenerator(plane);
            auto* user = new FrameBenchUser();
            user->white = white;
            node->users.append(user, false);
            nodes.push_back(node);
        }
    }

    ~FrameBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        // The planes themselves: the host goes at exit, after the thread's
        // own storage, which the decorators' release asks for.
        for (const auto& node : nodes)
            if (auto* plane = qix::Object::castTo<kavel::PlaneNodeGenerator>(node->generator.get()))
                if (kavel::Geometry* geometry = plane->getGeometryObject(false))
                    geometry->releaseGraphicsResources(*context);
        nodes.clear();
    }

    // Every node somewhere else in a grid across the view, a little further
    // along each frame.
    void move(int64_t frame)
    {
        const float shift = 0.001f * static_cast<float>(frame % 100);
        for (int i = 0; i < frameBenchNodes; ++i)
        {
            const float x = -1.5f + 3.0f * static_cast<float>(i % 40) / 40.0f + shift;
            const float y = -1.0f + 2.0f * static_cast<float>(i / 40) / 25.0f;
            nodes[static_cast<size_t>(i)]->placement.get()->setPosition({x, y, -3.0f});
        }
    }

    std::vector<qix::Ref<kavel::Node>> nodes;
};

struct FrameBenchTarget
{
    explicit FrameBenchTarget(graphics::GLGraphicsContext& context)
    {
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {frameBenchSize, frameBenchSize}, true, true);
        target.initialize(&context, nullptr, "node frame bench", false);
    }

    kavel::ConcreteGraphicsRenderer* begin(graphics::GLGraphicsContext& context, int64_t frame)
    {
        context.beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return nullptr;
        context.resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, true);
        kavel::ConcreteGraphicsRenderer* renderer = target.renderer.get();
        if (renderer != nullptr)
            renderer->setCamera(glm::perspective(1.0f, 1.0f, 0.1f, 100.0f), glm::mat4(1.0f), nullptr);
        return renderer;
    }

    kavel::FrameBufferRenderer target;
};

// The view's perspective with the nodes in front of the camera.
bool drawThroughTheNodes(FrameBenchHost& d, FrameBenchTarget& target, int64_t frame)
{
    kavel::ConcreteGraphicsRenderer* renderer = target.begin(*d.context, frame);
    if (renderer == nullptr)
        return false;
    d.move(frame);
    kavel::Pure3dLayerInterpreter interpreter(false, false);
    renderer->enterCamera();
    for (const auto& node : d.nodes)
        node->render3d(*renderer, interpreter);
    renderer->leaveCamera();
    target.target.endRender(frame);
    return true;
}

bool drawThroughTheRenderer(FrameBenchHost& d, FrameBenchTarget& target, int64_t frame)
{
    kavel::ConcreteGraphicsRenderer* renderer = target.begin(*d.context, frame);
    if (renderer == nullptr)
        return false;
    d.move(frame);
    kavel::FragmentColorShader* white = d.service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f));
    renderer->enterCamera();
    for (const auto& node : d.nodes)
    {
        auto* plane = qix::Object::castTo<kavel::PlaneNodeGenerator>(node->generator.get());
        kavel::Geometry* geometry = plane != nullptr ? plane->getGeometryObject(true) : nullptr;
        if (geometry == nullptr)
            return false;
        renderer->pushModelMatrix(node->placement.get()->getMatrix() * plane->getBaseMatrix());
        renderer->drawGeometry(*white, *geometry, graphics::GeometryType::triangles);
        renderer->popModelMatrix();
    }
    renderer->leaveCamera();
    target.target.endRender(frame);
    return true;
}

template <bool (*draw)(FrameBenchHost&, FrameBenchTarget&, int64_t)>
void runFrames(benchmark::State& state)
{
    FrameBenchHost& d = graphicsbench::getHost<FrameBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    FrameBenchTarget target(*d.context);
    if (!draw(d, target, 1))
    {
        state.SkipWithError("the nodes could not be drawn");
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!draw(d, target, frame++))
        {
            state.SkipWithError("the nodes could not be drawn");
            break;
        }
        d.gl->finish();
    }
    state.counters["nodes/frame"] = frameBenchNodes;
    state.counters["triangles/frame"] = 2.0 * frameBenchNodes * frameBenchPrecision * frameBenchPrecision;
}

void BM_NodeFrameThroughTheNodes(benchmark::State& state)
{
    runFrames<&drawThroughTheNodes>(state);
}

void BM_NodeFrameThroughTheRendererByHand(benchmark::State& state)
{
    runFrames<&drawThroughTheRenderer>(state);
}
} // namespace

BENCHMARK(BM_NodeFrameThroughTheNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFrameThroughTheRendererByHand)->Unit(benchmark::kMillisecond);
