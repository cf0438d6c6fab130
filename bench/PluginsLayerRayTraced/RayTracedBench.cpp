// One 256 x 256 frame of the user-programmed ray-traced renderable with its
// default program (64 sphere-tracing steps per fragment, its depth tested
// and written), drawn through render3d under a perspective camera into an
// 8-bit frame buffer with depth; against, in the same run (under xvfb-run),
// the same OpenGL calls issued by hand: the program the renderer generated,
// with the uniform blocks (the same matrices), textures, blending, depth
// state and vertex array of its draw, taken call by call from the
// renderable's first frame, drawn into the same target after the same clear
// (the baseline). Before either is timed, both draw the taken frame and every
// pixel must agree. Every frame ends with glFinish; the ratio within one run
// is what counts. Beside it, the same way: the sky box over a procedural
// directional map, and the cloud (30 steps of a procedural noise through its
// full mask over an opaque background). The light shafts of one light are
// reported beside them: their frame copies the target's depth before it
// draws, which their taken program alone (the baseline beside it) does not.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerRayTraced_bench
#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "KavelSDKLayer/TakenDrawCalls.h"

#include <Plugins/Layer/RayTraced/LayerRayTracedLibrary.h>
#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>
#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>
#include <Plugins/Layer/RayTraced/VolumetricRenderables.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/Frustum.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
constexpr int raySide = 256;

// A sky of bands along the direction's height.
class RayBenchSkyMap : public kavel::DirectionalMap
{
    QIX_CLASS(RayBenchSkyMap, DirectionalMap, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"DirectionalMap.kglsl\\\"\n"
                              "struct RayBenchSkyMap : DirectionalMap {\n"
                              "  vec4 compute(vec3 direction, float scale) {\n"
                              "    float h = 0.5 + 0.5 * direction.y;\n"
                              "    return vec4(h, 0.5 + 0.5 * sin(20.0 * h), 1.0 - h, 1.0); } };\n\""}})
};

class RayBenchSkyGenerator : public kavel::DirectionalMapGenerator
{
public:
    RayBenchSkyGenerator() { map.setOwner(this); }
    kavel::DirectionalMap* getDirectionalMap() override { return &map; }

    RayBenchSkyMap map;

    QIX_CLASS(RayBenchSkyGenerator, DirectionalMapGenerator)
};

// A density of products of sines, below 0 in places.
class RayBenchNoise : public kavel::NoiseFunction
{
    QIX_CLASS(RayBenchNoise, NoiseFunction,
              .attributes = {{"shaderSourceCode", "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                                                  "struct RayBenchNoise : NoiseFunction {\n"
                                                  "  float compute4D(vec4 c) {\n"
                                                  "    return sin(c.x * 0.7) * sin(c.y * 1.3 + c.w) * sin(c.z * 0.4); "
                                                  "} };\n\""}})
};

// Scatters light growing with the distance the ray crosses and its samples.
class RayBenchLight : public kavel::LightShader
{
    QIX_CLASS(RayBenchLight, LightShader,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightShader.kglsl\\\"\n"
                              "struct RayBenchLight : LightShader {\n"
                              "  vec3 computeSurfaceColor(const in SurfaceState surface) { return vec3(0.0); }\n"
                              "  vec3 computeRayColor(const in vec3 d, const in int n, const in float near,\n"
                              "                       const in float far) {\n"
                              "    return vec3(0.2, 0.3, 0.4) * (far - near) / 100.0 * float(n) / 10.0; } };\n\""}})
};

class RayBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    RayBenchLibrary() : LayerFrameBenchLibrary("RayTracedBench", kavel::createLayerRayTracedLibrary())
    {
        declare<RayBenchSkyMap>();
        declare<RayBenchSkyGenerator>();
        declare<RayBenchNoise>();
        declare<RayBenchLight>();
    }
};

using RayBenchHost = graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>;

struct RayBenchContext : RayBenchHost
{
    RayBenchContext() : RayBenchHost(new RayBenchLibrary(), "ray-traced bench") {}
};

const glm::mat4 benchProjection =
    kavel::Frustum::getImageBiasMatrix() * glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 100.0f);
const glm::mat4 benchView = glm::lookAt(glm::vec3(0.0f), glm::vec3(1.0f, 0.3f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));

// The renderable's frame: the target bound and cleared (colour and depth),
// the camera set, the renderable drawn.
bool drawRenderableFrame(RayBenchContext& d, kavel::FrameBufferRenderer& target, kavel::Renderable& renderable,
                         int64_t frame, kavel::LightShader* light)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    d.context->resetRenderState();
    if (!target.bindFrameBuffer())
        return false;
    target.beginRender(glm::vec4(0.0f), true);
    target.renderer->setCamera(benchProjection, benchView, nullptr);
    layerbench::LayerFrameBenchInterpreter interpreter;
    if (light != nullptr)
        target.renderer->pushLightShaders({light});
    renderable.render3d(*target.renderer, interpreter);
    if (light != nullptr)
        target.renderer->popLightShaders(1);
    target.endRender(frame);
    return true;
}

// The taken draw by hand, after the clear the renderer's frame begins with,
// under the depth state the renderable pushes.
void drawTakenFrame(const graphics::GLEntryPoints& gl, const layerbench::TakenDraw& draw, bool depthWrite)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(draw.framebuffer));
    gl.Viewport(0, 0, raySide, raySide);
    gl.Disable(GL_SCISSOR_TEST);
    gl.DepthMask(GL_TRUE);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    layerbench::issueTakenDraw(gl, draw);
    gl.BindVertexArray(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A renderable of the class with its target; its first frame taken, and
// both ways of drawing it compared, before anything is timed.
struct RayBenchRun
{
    RayBenchRun(benchmark::State& state, RayBenchContext& d, const char* className) : d(d)
    {
        qix::Class* c = qix::findClass(className);
        renderable = qix::Ref<kavel::RayTracedRenderable>(
            c != nullptr ? qix::Object::castTo<kavel::RayTracedRenderable>(c->createObject()) : nullptr);
        if (renderable.get() == nullptr)
        {
            state.SkipWithError("the renderable could not be made");
            return;
        }
        if (auto* sky = qix::Object::castTo<kavel::SkyboxRenderable>(renderable.get()))
            sky->map.set(new RayBenchSkyGenerator(), false);
        if (auto* cloud = qix::Object::castTo<kavel::VolumetricNoiseRenderable>(renderable.get()))
        {
            kavel::VolumetricNoiseTexture* texture = cloud->getMemberTexture();
            texture->noise.set(new RayBenchNoise(), false);
            texture->backgroundColor.setValue(0.1, 0.2, 0.4, 1.0);
            texture->lowDensityColor.setValue(1.0, 0.8, 0.6, 0.1);
        }
        if (qix::Object::castTo<kavel::VolumetricLightRenderable>(renderable.get()) != nullptr)
        {
            light = qix::Ref<kavel::LightShader>(new RayBenchLight());
            requiresOpaque = false;
        }
        bool depthTest = false;
        renderable->getDepthState(depthTest, depthWrite);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {raySide, raySide}, true, true);
        target.initialize(d.context.get(), nullptr, "ray-traced bench", false);
        {
            layerbench::DrawTaker taker(*d.gl);
            if (!drawRenderableFrame(d, target, *renderable, 1, light.get()))
            {
                state.SkipWithError("the frame buffer could not be bound");
                return;
            }
            draws = std::move(taker.draws);
        }
        d.gl->resetStateCache();
        if (draws.size() != 1 || draws.front().framebuffer == 0)
        {
            state.SkipWithError("the renderable's frame could not be taken");
            return;
        }
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const GLint framebuffer = draws.front().framebuffer;
        const std::vector<uint8_t> drawn = layerbench::readTakenTarget(gl, framebuffer, raySide, raySide, GL_RGBA);
        drawTakenFrame(gl, draws.front(), depthWrite);
        const std::vector<uint8_t> byHand = layerbench::readTakenTarget(gl, framebuffer, raySide, raySide, GL_RGBA);
        d.gl->resetStateCache();
        size_t differing = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            differing += drawn[i] != byHand[i] ? 1 : 0;
            opaque += i % 4 == 3 && drawn[i] == 255 ? 1 : 0;
        }
        if (differing > 0 || (requiresOpaque && opaque != static_cast<size_t>(raySide * raySide))
            || (!requiresOpaque && drawn == std::vector<uint8_t>(drawn.size(), 0)))
        {
            state.SkipWithError("the hand-written frame does not draw the renderable's pixels");
            return;
        }
        ready = true;
    }
    ~RayBenchRun()
    {
        if (auto* shafts = qix::Object::castTo<kavel::VolumetricLightRenderable>(renderable.get()))
            shafts->onDeactivate();
        target.release();
    }
    RayBenchRun(const RayBenchRun&) = delete;
    RayBenchRun& operator=(const RayBenchRun&) = delete;

    RayBenchContext& d;
    qix::Ref<kavel::RayTracedRenderable> renderable;
    kavel::FrameBufferRenderer target;
    std::vector<layerbench::TakenDraw> draws;
    qix::Ref<kavel::LightShader> light;
    bool depthWrite = false;
    bool requiresOpaque = true;
    size_t opaque = 0;
    bool ready = false;
};

// The frames of one side: through render3d, or the taken draw by hand.
void drawRayFrames(benchmark::State& state, const char* className, bool throughRender3d)
{
    RayBenchContext& d = graphicsbench::getHost<RayBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    RayBenchRun run(state, d, className);
    if (!run.ready)
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (throughRender3d)
        {
            if (!drawRenderableFrame(d, run.target, *run.renderable, frame++, run.light.get()))
            {
                state.SkipWithError("the frame was not drawn");
                break;
            }
        }
        else
            drawTakenFrame(gl, run.draws.front(), run.depthWrite);
        d.gl->finish();
    }
    if (!throughRender3d)
    {
        gl.UseProgram(0);
        gl.DepthMask(GL_TRUE);
        d.gl->resetStateCache();
    }
    state.counters["pixels"] = static_cast<double>(raySide * raySide);
}

void BM_ShaderRayTracedRenderableFrame(benchmark::State& state)
{
    drawRayFrames(state, "ShaderRayTracedRenderable", true);
}
void BM_ShaderRayTracedRawGL(benchmark::State& state)
{
    drawRayFrames(state, "ShaderRayTracedRenderable", false);
}
void BM_SkyboxRenderableFrame(benchmark::State& state)
{
    drawRayFrames(state, "SkyboxRenderable", true);
}
void BM_SkyboxRawGL(benchmark::State& state)
{
    drawRayFrames(state, "SkyboxRenderable", false);
}
void BM_VolumetricNoiseRenderableFrame(benchmark::State& state)
{
    drawRayFrames(state, "VolumetricNoiseRenderable", true);
}
void BM_VolumetricNoiseRawGL(benchmark::State& state)
{
    drawRayFrames(state, "VolumetricNoiseRenderable", false);
}
void BM_VolumetricLightRenderableFrame(benchmark::State& state)
{
    drawRayFrames(state, "VolumetricLightRenderable", true);
}
void BM_VolumetricLightProgramRawGL(benchmark::State& state)
{
    drawRayFrames(state, "VolumetricLightRenderable", false);
}
} // namespace

BENCHMARK(BM_ShaderRayTracedRenderableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaderRayTracedRawGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkyboxRenderableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkyboxRawGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumetricNoiseRenderableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumetricNoiseRawGL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumetricLightRenderableFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumetricLightProgramRawGL)->Unit(benchmark::kMillisecond);
