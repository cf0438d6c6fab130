// One frame of 1,000 textured quads (a 256 x 256 image, each quad placed by
// a model matrix of its own inside the identity camera, "normal" blending)
// into a 1920 x 1080 target:
// through the renderer of a frame-buffer renderer (draw state, the texture
// shader's program, the uniform block) and by hand in OpenGL with one
// program, a matrix uniform and a blend function, in the same run (run under
// xvfb-run). Every frame ends with glFinish; the ratio within one run is what
// counts, the machine's load weighs on both sides alike.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKGraphics_bench --benchmark_filter=Renderer
#include "GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <juce_graphics/juce_graphics.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int rendererBenchWidth = 1920;
constexpr int rendererBenchHeight = 1080;
constexpr int rendererBenchImageSize = 256;
constexpr int rendererBenchQuads = 1000;

// The service whose standard resources the renderer takes, as the rendering
// service holds them.
class RendererBenchService : public qix::Service
{
public:
    RendererBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(RendererBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

class RendererBenchLibrary : public qix::Library
{
public:
    RendererBenchLibrary() { declare<RendererBenchService>(); }
    juce::String getName() const override { return "RendererBench"; }
};

// Quad i: 48 x 27 pixels on a grid of 40 x 25 cells.
std::vector<glm::mat4> rendererBenchPlacements()
{
    std::vector<glm::mat4> placements;
    for (int i = 0; i < rendererBenchQuads; ++i)
    {
        const float x = static_cast<float>(i % 40) / 40.0f, y = static_cast<float>(i / 40) / 25.0f;
        placements.push_back(glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0.0f)),
                                        glm::vec3(48.0f / rendererBenchWidth, 27.0f / rendererBenchHeight, 1.0f)));
    }
    return placements;
}

juce::Image rendererBenchImage()
{
    juce::Image image(juce::Image::ARGB, rendererBenchImageSize, rendererBenchImageSize, false);
    for (int y = 0; y < rendererBenchImageSize; ++y)
        for (int x = 0; x < rendererBenchImageSize; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(128),
                                          static_cast<uint8_t>(192)));
    return image;
}

struct RendererBenchContext : graphicsbench::RenderingBenchHost<RendererBenchService>
{
    RendererBenchContext()
        : RenderingBenchHost(new RendererBenchLibrary(), "renderer bench"),
          placements(rendererBenchPlacements()),
          image(rendererBenchImage())
    {
    }

    std::vector<glm::mat4> placements;
    juce::Image image;
};

void BM_RendererTexturedQuadsThroughTheRenderer(benchmark::State& state)
{
    RendererBenchContext& d = graphicsbench::getHost<RendererBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    kavel::OwnedImageTexture texture;
    texture.setImage(*d.context, d.image);
    {
        kavel::FrameBufferRenderer target;
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {rendererBenchWidth, rendererBenchHeight}, true, false);
        target.initialize(d.context.get(), nullptr, "renderer bench", false);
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
            renderer.pushBlendingMode(kavel::BlendingMode::normal);
            // Model matrices apply inside a camera; beginRender's is the identity.
            renderer.enterCamera();
            for (const glm::mat4& placement : d.placements)
            {
                renderer.pushModelMatrix(placement);
                renderer.drawTexture(&texture, 1.0);
                renderer.popModelMatrix();
            }
            renderer.leaveCamera();
            renderer.popBlendingMode();
            target.endRender(frame++);
            d.gl->finish();
        }
    }
    texture.releaseImage();
    state.counters["quads/frame"] = rendererBenchQuads;
}

void BM_RendererTexturedQuadsStraightToOpenGL(benchmark::State& state)
{
    RendererBenchContext& d = graphicsbench::getHost<RendererBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "uniform mat4 transform;\n"
                                               "out vec2 uv;\n"
                                               "void main() { uv = position;\n"
                                               "  gl_Position = transform * vec4(position, 0.0, 1.0); }\n",
                                               "#version 330 core\n"
                                               "in vec2 uv; uniform sampler2D image;\n"
                                               "out vec4 result;\n"
                                               "void main() { vec4 c = texture(image, uv);\n"
                                               "  result = vec4(c.rgb * c.a, c.a); }\n");

    // The image, straight alpha, rows from the top as the texture's v runs.
    std::vector<uint8_t> pixels;
    for (int y = 0; y < rendererBenchImageSize; ++y)
        for (int x = 0; x < rendererBenchImageSize; ++x)
        {
            const juce::Colour c = d.image.getPixelAt(x, y);
            pixels.insert(pixels.end(), {c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha()});
        }
    const GLuint image = objects.makeTexture();
    gl.BindTexture(GL_TEXTURE_2D, image);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rendererBenchImageSize, rendererBenchImageSize, 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, pixels.data());
    gl.GenerateMipmap(GL_TEXTURE_2D);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLuint framebuffer =
        objects.makeColorTarget(rendererBenchWidth, rendererBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)
            .framebuffer;

    const float square[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const GLint transformLocation = gl.GetUniformLocation(program, "transform");
    const GLint imageLocation = gl.GetUniformLocation(program, "image");
    // Window coordinates, (0, 0) top-left, to clip space.
    const glm::mat4 windowToClip =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 0.0f)), glm::vec3(2.0f, -2.0f, 1.0f));
    for (auto _ : state)
    {
        graphicsbench::beginBlendedFrame(gl, framebuffer, rendererBenchWidth, rendererBenchHeight, GL_ONE);
        gl.UseProgram(program);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, image);
        gl.Uniform1i(imageLocation, 0);
        gl.BindVertexArray(array);
        for (const glm::mat4& placement : d.placements)
        {
            const glm::mat4 transform = windowToClip * placement;
            gl.UniformMatrix4fv(transformLocation, 1, GL_FALSE, glm::value_ptr(transform));
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["quads/frame"] = rendererBenchQuads;
}

BENCHMARK(BM_RendererTexturedQuadsThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RendererTexturedQuadsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
