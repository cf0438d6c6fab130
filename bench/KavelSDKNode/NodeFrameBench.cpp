// One frame of 1,000 nodes, each a 10 x 10 plane generator drawn by one
// user in uniform white, their placements moving every frame, into a
// 512 x 512 target: through the nodes (the generators' chains, the users,
// the model matrices the nodes push); against, in the same run (under
// xvfb-run), the same planes drawn through the concrete renderer with their
// model matrices pushed by hand (the peer; the goal is within 1.3 times);
// and raw OpenGL drawing the same planes' vertex arrays with the program
// the renderer bound, the render state it left and the matrices it uploads
// per draw computed by hand, into the same target (reported).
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

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLResampledFrameBuffer.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int frameBenchSize = 512;
constexpr int frameBenchNodes = 1000;
constexpr int frameBenchPrecision = 10;

glm::mat4 frameBenchProjection()
{
    return glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
}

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
            renderer->setCamera(frameBenchProjection(), glm::mat4(1.0f), nullptr);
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

// A node's plane under its model matrix, pushed by hand.
bool drawPlaneByHand(kavel::ConcreteGraphicsRenderer& renderer, kavel::Node& node, kavel::FragmentColorShader& white)
{
    auto* plane = qix::Object::castTo<kavel::PlaneNodeGenerator>(node.generator.get());
    kavel::Geometry* geometry = plane != nullptr ? plane->getGeometryObject(true) : nullptr;
    if (geometry == nullptr)
        return false;
    renderer.pushModelMatrix(node.placement.get()->getMatrix() * plane->getBaseMatrix());
    renderer.drawGeometry(white, *geometry, graphics::GeometryType::triangles);
    renderer.popModelMatrix();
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
        if (!drawPlaneByHand(*renderer, *node, *white))
            return false;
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

// What drawing every plane once through the renderer left behind: the one
// program, each plane's vertex array and index count, the locations of the
// renderer's matrices that change from one plane to the next, and the render
// state of the draws.
struct CapturedFrame
{
    struct Plane
    {
        GLuint vertexArray = 0;
        GLsizei indexCount = 0;
    };
    // The renderer's per-draw matrices, by the member of its globals.
    enum Matrix
    {
        model,
        inverseModel,
        modelView,
        inverseModelView,
        modelViewProjectionWindow,
        inverseModelViewProjectionWindow,
        matrixCount
    };

    GLuint program = 0;
    std::vector<Plane> planes;
    std::array<GLint, matrixCount> locations{};
    GLboolean blend = GL_FALSE;
    GLint blendSource = GL_ONE;
    GLint blendDestination = GL_ZERO;
    GLint blendSourceAlpha = GL_ONE;
    GLint blendDestinationAlpha = GL_ZERO;
    GLboolean depthTest = GL_FALSE;
    GLboolean depthMask = GL_TRUE;
    GLboolean cullFace = GL_FALSE;
    GLboolean primitiveRestart = GL_FALSE;
    GLint restartIndex = 0;
};

// The planes drawn one by one through the renderer, as the peer draws them,
// reading back after each draw what it bound. None (program 0, the benchmark
// skipped) when a draw could not be taken.
CapturedFrame captureFrame(benchmark::State& state, FrameBenchHost& d, FrameBenchTarget& target)
{
    CapturedFrame c;
    kavel::ConcreteGraphicsRenderer* renderer = target.begin(*d.context, 1);
    if (renderer == nullptr)
    {
        state.SkipWithError("the renderer's draws could not be taken");
        return c;
    }
    d.move(1);
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    kavel::FragmentColorShader* white = d.service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f));
    renderer->enterCamera();
    for (const auto& node : d.nodes)
    {
        if (!drawPlaneByHand(*renderer, *node, *white))
            break;
        GLint program = 0;
        GLint vertexArray = 0;
        GLint elements = 0;
        GLint bytes = 0;
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
        if (elements != 0)
            gl.GetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        if (c.program != 0 && c.program != static_cast<GLuint>(program))
            break;
        c.program = static_cast<GLuint>(program);
        c.planes.push_back({static_cast<GLuint>(vertexArray), bytes / static_cast<GLsizei>(sizeof(uint32_t))});
    }
    renderer->leaveCamera();
    c.blend = gl.IsEnabled(GL_BLEND);
    gl.GetIntegerv(GL_BLEND_SRC_RGB, &c.blendSource);
    gl.GetIntegerv(GL_BLEND_DST_RGB, &c.blendDestination);
    gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &c.blendSourceAlpha);
    gl.GetIntegerv(GL_BLEND_DST_ALPHA, &c.blendDestinationAlpha);
    c.depthTest = gl.IsEnabled(GL_DEPTH_TEST);
    gl.GetBooleanv(GL_DEPTH_WRITEMASK, &c.depthMask);
    c.cullFace = gl.IsEnabled(GL_CULL_FACE);
    c.primitiveRestart = gl.IsEnabled(GL_PRIMITIVE_RESTART);
    gl.GetIntegerv(GL_PRIMITIVE_RESTART_INDEX, &c.restartIndex);
    target.target.endRender(1);
    const char* const names[CapturedFrame::matrixCount] = {"globals.model",
                                                           "globals.inverseModel",
                                                           "globals.modelView",
                                                           "globals.inverseModelView",
                                                           "globals.modelViewProjectionWindow",
                                                           "globals.inverseModelViewProjectionWindow"};
    for (size_t i = 0; i < c.locations.size(); ++i)
        c.locations[i] = c.program != 0 ? gl.GetUniformLocation(c.program, names[i]) : -1;
    gl.BindVertexArray(0);
    d.gl->resetStateCache();
    const bool complete = c.planes.size() == d.nodes.size()
                          && std::all_of(c.planes.begin(), c.planes.end(), [](const CapturedFrame::Plane& p) {
                                 return p.vertexArray != 0 && p.indexCount != 0;
                             });
    if (c.program == 0 || !complete || c.locations[CapturedFrame::modelViewProjectionWindow] < 0)
    {
        state.SkipWithError("the renderer's draws could not be taken");
        c.program = 0;
    }
    return c;
}

// A matrix as the renderer uploads it: transposed, shader code multiplying
// a row vector by it.
void uploadMatrix(const graphics::GLEntryPoints& gl, GLint location, const glm::mat4& matrix)
{
    if (location < 0)
        return;
    const glm::mat4 rows = glm::transpose(matrix);
    gl.UniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(rows));
}

bool drawByRawCalls(FrameBenchHost& d, FrameBenchTarget& target, const CapturedFrame& c,
                    const glm::mat4& projectionWindow, int64_t frame)
{
    if (target.begin(*d.context, frame) == nullptr)
        return false;
    d.move(frame);
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    gl.UseProgram(c.program);
    if (c.blend)
    {
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(static_cast<GLenum>(c.blendSource), static_cast<GLenum>(c.blendDestination),
                             static_cast<GLenum>(c.blendSourceAlpha), static_cast<GLenum>(c.blendDestinationAlpha));
    }
    else
        gl.Disable(GL_BLEND);
    if (c.depthTest)
        gl.Enable(GL_DEPTH_TEST);
    else
        gl.Disable(GL_DEPTH_TEST);
    gl.DepthMask(c.depthMask);
    if (c.cullFace)
        gl.Enable(GL_CULL_FACE);
    else
        gl.Disable(GL_CULL_FACE);
    if (c.primitiveRestart)
    {
        gl.Enable(GL_PRIMITIVE_RESTART);
        gl.PrimitiveRestartIndex(static_cast<GLuint>(c.restartIndex));
    }
    for (size_t i = 0; i < c.planes.size(); ++i)
    {
        const auto* plane = qix::Object::castTo<kavel::PlaneNodeGenerator>(d.nodes[i]->generator.get());
        if (plane == nullptr)
            return false;
        // The view is the identity: the model-view matrix is the model matrix.
        const glm::mat4 model = d.nodes[i]->placement.get()->getMatrix() * plane->getBaseMatrix();
        const glm::mat4 all = projectionWindow * model;
        uploadMatrix(gl, c.locations[CapturedFrame::model], model);
        uploadMatrix(gl, c.locations[CapturedFrame::modelView], model);
        if (c.locations[CapturedFrame::inverseModel] >= 0 || c.locations[CapturedFrame::inverseModelView] >= 0)
        {
            const glm::mat4 inverse = glm::inverse(model);
            uploadMatrix(gl, c.locations[CapturedFrame::inverseModel], inverse);
            uploadMatrix(gl, c.locations[CapturedFrame::inverseModelView], inverse);
        }
        uploadMatrix(gl, c.locations[CapturedFrame::modelViewProjectionWindow], all);
        if (c.locations[CapturedFrame::inverseModelViewProjectionWindow] >= 0)
            uploadMatrix(gl, c.locations[CapturedFrame::inverseModelViewProjectionWindow], glm::inverse(all));
        gl.BindVertexArray(c.planes[i].vertexArray);
        gl.DrawElements(c.primitiveRestart ? GL_TRIANGLE_STRIP : GL_TRIANGLES, c.planes[i].indexCount, GL_UNSIGNED_INT,
                        nullptr);
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
    target.target.endRender(frame);
    return true;
}

void BM_NodeFrameThroughTheNodes(benchmark::State& state)
{
    runFrames<&drawThroughTheNodes>(state);
}

void BM_NodeFrameThroughTheRendererByHand(benchmark::State& state)
{
    runFrames<&drawThroughTheRenderer>(state);
}

// The target's picture after its render: the frame buffer its texture is
// read from. Empty when there is none.
std::vector<uint8_t> readTarget(FrameBenchHost& d, FrameBenchTarget& target)
{
    auto* frameBuffer = dynamic_cast<graphics::GLFrameBuffer*>(target.target.frameBuffer);
    if (auto* resampled = dynamic_cast<graphics::GLResampledFrameBuffer*>(target.target.frameBuffer))
        frameBuffer = resampled->getResolvedFrameBuffer();
    if (frameBuffer == nullptr)
        return {};
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    std::vector<uint8_t> pixels(static_cast<size_t>(4 * frameBenchSize * frameBenchSize));
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer->getFramebufferForCurrentContext());
    gl.ReadPixels(0, 0, frameBenchSize, frameBenchSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    d.gl->resetStateCache();
    return pixels;
}

// Runs last: the raw calls change the program's uniforms behind the back of
// the renderer, which uploads only the values it did not upload before.
void BM_NodeFrameRawOpenGL(benchmark::State& state)
{
    FrameBenchHost& d = graphicsbench::getHost<FrameBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    FrameBenchTarget target(*d.context);
    const CapturedFrame c = captureFrame(state, d, target);
    if (c.program == 0)
        return;
    const glm::mat4 projectionWindow =
        kavel::ConcreteGraphicsRenderer::getDefaultWindowMatrix() * frameBenchProjection();
    // Both draw the same frame before either is timed.
    const bool drawn = drawThroughTheRenderer(d, target, 2);
    const std::vector<uint8_t> byRenderer = drawn ? readTarget(d, target) : std::vector<uint8_t>{};
    const bool drawnRaw = drawByRawCalls(d, target, c, projectionWindow, 2);
    const std::vector<uint8_t> byHand = drawnRaw ? readTarget(d, target) : std::vector<uint8_t>{};
    if (byRenderer.empty() || byHand != byRenderer
        || std::none_of(byHand.begin(), byHand.end(), [](uint8_t v) { return v != 0; }))
    {
        state.SkipWithError("the raw calls do not show the renderer's picture");
        return;
    }
    int64_t frame = 3;
    for (auto _ : state)
    {
        if (!drawByRawCalls(d, target, c, projectionWindow, frame++))
        {
            state.SkipWithError("the planes could not be drawn");
            break;
        }
        d.gl->finish();
    }
    state.counters["nodes/frame"] = frameBenchNodes;
    state.counters["triangles/frame"] = 2.0 * frameBenchNodes * frameBenchPrecision * frameBenchPrecision;
}
} // namespace

BENCHMARK(BM_NodeFrameThroughTheNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFrameThroughTheRendererByHand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeFrameRawOpenGL)->Unit(benchmark::kMillisecond);
