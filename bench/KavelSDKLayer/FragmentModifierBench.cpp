// One frame of 20 quads over the whole of a 1920 x 1080 target, each drawn
// with an alpha test (threshold 0.5, which the colour passes) and a dashed
// checkerboard of 8 x 8 pixel cells:
// through the renderer of a frame-buffer renderer with the two fragment
// modifiers pushed (the blend shader's program calling both), and by hand
// in OpenGL with one program doing the same two tests, in the same run (run
// under xvfb-run). Every frame ends with glFinish; the ratio within one run
// is what counts, the machine's load weighs on both sides alike.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKLayer_bench --benchmark_filter=FragmentModifier
#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <glm/vec4.hpp>

#include <benchmark/benchmark.h>

namespace
{
constexpr int modifierBenchWidth = 1920;
constexpr int modifierBenchHeight = 1080;
constexpr int modifierBenchQuads = 20;
// One cell of the checkerboard in units of the whole viewport: 8 pixels high.
constexpr float modifierBenchCellWidth = 8.0f / modifierBenchWidth;
constexpr float modifierBenchCellHeight = 8.0f / modifierBenchHeight;
const glm::vec4 modifierBenchColor(0.25f, 0.5f, 1.0f, 0.75f);

// The service whose standard resources the renderer takes, as the rendering
// service holds them.
class FragmentModifierBenchService : public qix::Service
{
public:
    FragmentModifierBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(FragmentModifierBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

class FragmentModifierBenchLibrary : public qix::Library
{
public:
    FragmentModifierBenchLibrary() { declare<FragmentModifierBenchService>(); }
    juce::String getName() const override { return "FragmentModifierBench"; }
};

struct FragmentModifierBenchContext : graphicsbench::RenderingBenchHost<FragmentModifierBenchService>
{
    FragmentModifierBenchContext() : RenderingBenchHost(new FragmentModifierBenchLibrary(), "fragment modifier bench")
    {
    }
};

void BM_FragmentModifierQuadsThroughTheRenderer(benchmark::State& state)
{
    FragmentModifierBenchContext& d = graphicsbench::getHost<FragmentModifierBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    kavel::AlphaTestFragmentModifier alphaTest;
    alphaTest.threshold.setValue(0.5, false);
    kavel::DashedFragmentModifier dashed;
    dashed.size.setSize(modifierBenchCellWidth, modifierBenchCellHeight, false);
    kavel::FrameBufferRenderer target;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {modifierBenchWidth, modifierBenchHeight}, true, false);
    target.initialize(d.context.get(), nullptr, "fragment modifier bench", false);
    int64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
        renderer.pushFragmentModifier(alphaTest);
        renderer.pushFragmentModifier(dashed);
        for (int i = 0; i < modifierBenchQuads; ++i)
            if (renderer.beginUniformColorDraw(modifierBenchColor))
            {
                renderer.drawQuad();
                renderer.endColorDraw();
            }
        renderer.popFragmentModifier();
        renderer.popFragmentModifier();
        target.endRender(frame++);
        d.gl->finish();
    }
    state.counters["quads/frame"] = modifierBenchQuads;
}

void BM_FragmentModifierQuadsStraightToOpenGL(benchmark::State& state)
{
    FragmentModifierBenchContext& d = graphicsbench::getHost<FragmentModifierBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "out vec4 windowPosition;\n"
                                               "void main() { windowPosition = vec4(position, 0.0, 1.0);\n"
                                               "  gl_Position = windowPosition; }\n",
                                               "#version 330 core\n"
                                               "in vec4 windowPosition;\n"
                                               "uniform vec4 color; uniform float threshold; uniform vec2 size;\n"
                                               "out vec4 result;\n"
                                               "void main() {\n"
                                               "  if (color.a < threshold) discard;\n"
                                               "  vec2 n = windowPosition.xy / windowPosition.w;\n"
                                               "  ivec2 i = ivec2((n + vec2(1.0)) / (size * 2.0));\n"
                                               "  if ((i.x + i.y) % 2 == 0) discard;\n"
                                               "  result = vec4(color.rgb * color.a, color.a); }\n");
    const GLuint framebuffer =
        objects.makeColorTarget(modifierBenchWidth, modifierBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)
            .framebuffer;
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const GLint colorLocation = gl.GetUniformLocation(program, "color");
    const GLint thresholdLocation = gl.GetUniformLocation(program, "threshold");
    const GLint sizeLocation = gl.GetUniformLocation(program, "size");
    for (auto _ : state)
    {
        graphicsbench::beginClearedFrame(gl, framebuffer, modifierBenchWidth, modifierBenchHeight);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        for (int i = 0; i < modifierBenchQuads; ++i)
        {
            gl.Uniform4f(colorLocation, modifierBenchColor.r, modifierBenchColor.g, modifierBenchColor.b,
                         modifierBenchColor.a);
            gl.Uniform1f(thresholdLocation, 0.5f);
            gl.Uniform2f(sizeLocation, modifierBenchCellWidth, modifierBenchCellHeight);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["quads/frame"] = modifierBenchQuads;
}

BENCHMARK(BM_FragmentModifierQuadsThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FragmentModifierQuadsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
