// A 1920 x 1080 surface lit by eight point lights through the lit-surface
// fragment shader and the standard light shaders' Blinn-Phong term, drawn by
// the concrete renderer as one quad into an 8-bit target; against, in the
// same run (under xvfb-run), a hand-written GLSL program computing the same
// eight terms, each light with its own diffuse and specular colours and
// shininess factor, on the same quad with the same premultiplied blending
// (the baseline; the goal is within 1.3 times); and the renderer's draw with
// auto-illumination 1, which returns before any light is evaluated
// (reported). Before anything is timed, both ways draw one frame and every
// pixel is compared: the run fails unless they agree. Every frame ends with
// glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKNode_bench --benchmark_filter=LightShading

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int shadingWidth = 1920;
constexpr int shadingHeight = 1080;
constexpr int shadingLights = 8;

class ShadingBenchService : public qix::Service
{
public:
    ShadingBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(ShadingBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// A point light at the origin of its light's world matrix.
class ShadingBenchLightShader : public kavel::StandardLightShader
{
    QIX_CLASS(ShadingBenchLightShader, StandardLightShader,
              .attributes = {{"shaderSourceCode", "\"#include \\\"StandardLightShader.kglsl\\\"\n"
                                                  "struct ShadingBenchLightShader : StandardLightShader {\n"
                                                  "  vec3 computeSurfaceColor(const in SurfaceState surface) {\n"
                                                  "    return computeDiffuseAndSpecular(surface, "
                                                  "homogeneousTransform(lightWorldMatrix, vec3(0.0))); } };\n\""}})
};

// One diffuse and specular reflectance and shininess everywhere, opaque.
class ShadingBenchSurface : public kavel::LightFragmentColorShader
{
    QIX_CLASS(ShadingBenchSurface, LightFragmentColorShader,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightFragmentColorShader.kglsl\\\"\n"
                              "struct ShadingBenchSurface : LightFragmentColorShader {\n"
                              "  void computeSurfaceState(const in FragmentAttributes attributes, inout SurfaceState "
                              "state) {\n"
                              "    state.diffuse = vec3(0.8, 0.6, 0.4); state.specular = vec3(1.0);\n"
                              "    state.shininess = 16.0; state.opacity = 1.0; } };\n\""}})
};

class ShadingBenchLibrary : public qix::Library
{
public:
    ShadingBenchLibrary()
    {
        declare<ShadingBenchService>();
        declare<ShadingBenchLightShader>();
        declare<ShadingBenchSurface>();
    }
    juce::String getName() const override { return "LightShadingBench"; }
};

// Where light k stands: a ring in front of the surface.
glm::vec3 lightPosition(int k)
{
    const float turn = 6.2831853f * static_cast<float>(k) / shadingLights;
    return {1.5f * std::cos(turn), 1.0f * std::sin(turn), 1.0f + 0.25f * static_cast<float>(k % 3)};
}

// What light k gives: dim enough that eight of them do not saturate.
glm::vec3 lightDiffuse(int k)
{
    const float f = static_cast<float>(k) / shadingLights;
    return {0.10f + 0.05f * f, 0.08f, 0.12f - 0.05f * f};
}

glm::vec3 lightSpecular(int k)
{
    const float f = static_cast<float>(k) / shadingLights;
    return {0.06f, 0.04f + 0.04f * f, 0.05f};
}

float lightShininess(int k)
{
    return 0.5f + 0.25f * static_cast<float>(k % 4);
}

struct ShadingBenchHost : graphicsbench::RenderingBenchHost<ShadingBenchService>
{
    ShadingBenchHost() : RenderingBenchHost(new ShadingBenchLibrary(), "light shading bench")
    {
        for (int k = 0; k < shadingLights; ++k)
        {
            ShadingBenchLightShader& light = lights[static_cast<size_t>(k)];
            light.lightWorldMatrix.setMatrix(glm::translate(glm::mat4(1.0f), lightPosition(k)));
            light.diffuseColor.setVector(lightDiffuse(k), false);
            light.specularColor.setVector(lightSpecular(k), false);
            light.specularShininess.setValue(lightShininess(k), false);
            surface.lights.add(&lights[static_cast<size_t>(k)], false, false);
        }
    }

    std::array<ShadingBenchLightShader, shadingLights> lights;
    ShadingBenchSurface surface;
};

struct ShadingBenchTarget
{
    explicit ShadingBenchTarget(graphics::GLGraphicsContext& context)
    {
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {shadingWidth, shadingHeight}, true, false);
        target.initialize(&context, nullptr, "light shading bench", false);
    }

    kavel::FrameBufferRenderer target;
};

// The quad over the whole target, outside any camera, where every matrix is
// the identity: the surface is the unit square at z 0 in world coordinates,
// its y going down the target, and the eye is at the origin.
bool drawThroughTheRenderer(ShadingBenchHost& d, ShadingBenchTarget& t, double autoIlluminate, int64_t frame)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    if (!t.target.bindFrameBuffer())
        return false;
    d.context->resetRenderState();
    t.target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer* renderer = t.target.renderer.get();
    if (renderer == nullptr)
        return false;
    d.surface.autoIlluminate.setValue(autoIlluminate, false);
    const bool begun = renderer->beginDraw(d.surface, nullptr);
    if (begun)
    {
        renderer->drawQuad();
        renderer->endDraw();
    }
    t.target.endRender(frame);
    return begun;
}

template <int autoIlluminatePercent>
void BM_LightShadingThroughTheRenderer(benchmark::State& state)
{
    ShadingBenchHost& d = graphicsbench::getHost<ShadingBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ShadingBenchTarget target(*d.context);
    const double autoIlluminate = autoIlluminatePercent / 100.0;
    if (!drawThroughTheRenderer(d, target, autoIlluminate, 1))
    {
        state.SkipWithError("the lit surface could not be drawn");
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!drawThroughTheRenderer(d, target, autoIlluminate, frame++))
        {
            state.SkipWithError("the lit surface could not be drawn");
            break;
        }
        d.gl->finish();
    }
    state.counters["lights"] = shadingLights;
    state.counters["pixels/frame"] = static_cast<double>(shadingWidth) * shadingHeight;
}

const char* const rawVertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
out vec3 worldPosition;
// The renderer's quad: the unit square in world coordinates, its y going
// down the target.
void main()
{
    worldPosition = vec3(0.5 + 0.5 * position.x, 0.5 - 0.5 * position.y, 0.0);
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// The eight Blinn-Phong terms of the standard light shader, by hand: the eye
// and the normal where the renderer has them outside a camera, the surface's
// reflectances and shininess as constants, each light's position, colours and
// shininess factor as uniforms; the colour premultiplied, as the renderer
// writes it.
const char* const rawFragmentSource = R"(#version 330 core
in vec3 worldPosition;
uniform vec3 lightPositions[8];
uniform vec3 lightDiffuse[8];
uniform vec3 lightSpecular[8];
uniform float lightShininess[8];
out vec4 color;
void main()
{
    vec3 eye = vec3(0.0);
    vec3 normal = vec3(0.0, 0.0, 1.0);
    vec3 diffuse = vec3(0.8, 0.6, 0.4);
    vec3 specular = vec3(1.0);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 8; ++i)
    {
        vec3 toLight = normalize(lightPositions[i] - worldPosition);
        vec3 halfway = normalize(normalize(eye - worldPosition) + toLight);
        sum += clamp(dot(toLight, normal), 0.0, 1.0) * diffuse * lightDiffuse[i];
        sum += pow(clamp(dot(halfway, normal), 0.0, 1.0), 16.0 * lightShininess[i]) * specular * lightSpecular[i];
    }
    color = vec4(sum, 1.0);
}
)";

// The pixels of the frame buffer, RGBA8, row by row.
std::vector<uint8_t> readPixels(const graphics::GLEntryPoints& gl, GLuint framebuffer)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(shadingWidth) * shadingHeight * 4, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, shadingWidth, shadingHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

// The renderer's frame, read back.
std::vector<uint8_t> readTheRenderersFrame(ShadingBenchHost& d)
{
    ShadingBenchTarget target(*d.context);
    if (!drawThroughTheRenderer(d, target, 0.0, 1) || !target.target.bindFrameBuffer())
        return {};
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    GLint framebuffer = 0;
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    std::vector<uint8_t> pixels = readPixels(gl, static_cast<GLuint>(framebuffer));
    d.gl->resetStateCache();
    return pixels;
}

void BM_LightShadingRawGlsl(benchmark::State& state)
{
    ShadingBenchHost& d = graphicsbench::getHost<ShadingBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const std::vector<uint8_t> byTheRenderer = readTheRenderersFrame(d);
    if (byTheRenderer.empty())
    {
        state.SkipWithError("the lit surface could not be drawn");
        return;
    }
    graphicsbench::RawGLObjects raw(*d.gl);
    const graphics::GLEntryPoints& gl = raw.gl;
    const GLuint program = raw.makeProgram(rawVertexSource, rawFragmentSource);
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto target = raw.makeColorTarget(shadingWidth, shadingHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint quad = raw.makeVertexArray(corners, sizeof(corners), 2 * sizeof(float), {{0, 2, 0}});
    gl.UseProgram(program);
    const auto setLight = [&](const char* name, int k, const glm::vec3& v) {
        const std::string element = std::string(name) + "[" + std::to_string(k) + "]";
        gl.Uniform3f(gl.GetUniformLocation(program, element.c_str()), v.x, v.y, v.z);
    };
    for (int k = 0; k < shadingLights; ++k)
    {
        setLight("lightPositions", k, lightPosition(k));
        setLight("lightDiffuse", k, lightDiffuse(k));
        setLight("lightSpecular", k, lightSpecular(k));
        const std::string shininess = "lightShininess[" + std::to_string(k) + "]";
        gl.Uniform1f(gl.GetUniformLocation(program, shininess.c_str()), lightShininess(k));
    }
    const auto drawFrame = [&] {
        graphicsbench::beginBlendedFrame(gl, target.framebuffer, shadingWidth, shadingHeight, GL_ONE);
        gl.UseProgram(program);
        gl.BindVertexArray(quad);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    drawFrame();
    const std::vector<uint8_t> byHand = readPixels(gl, target.framebuffer);
    int largest = 0;
    size_t differing = 0;
    for (size_t i = 0; i < byHand.size(); ++i)
    {
        const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byTheRenderer[i]));
        largest = std::max(largest, difference);
        differing += difference > 1 ? 1 : 0;
    }
    state.counters["largest difference"] = largest;
    state.counters["centre"] = byHand[(static_cast<size_t>(shadingHeight / 2) * shadingWidth + shadingWidth / 2) * 4];
    if (largest > 2)
    {
        state.SkipWithError(("the hand-written frame differs from the renderer's by up to " + std::to_string(largest)
                             + " in " + std::to_string(differing) + " values")
                                .c_str());
        return;
    }
    for (auto _ : state)
    {
        drawFrame();
        d.gl->finish();
    }
    state.counters["lights"] = shadingLights;
    state.counters["pixels/frame"] = static_cast<double>(shadingWidth) * shadingHeight;
}
} // namespace

BENCHMARK(BM_LightShadingThroughTheRenderer<0>)
    ->Name("BM_LightShadingThroughTheRenderer")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightShadingRawGlsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightShadingThroughTheRenderer<100>)
    ->Name("BM_LightShadingAutoIlluminated")
    ->Unit(benchmark::kMillisecond);
