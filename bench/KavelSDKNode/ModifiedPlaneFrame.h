#pragma once

// The frame of the node-modifier benchmarks: a plane rewired through its
// host's modifiers and drawn into a square target through the renderer, seen
// from the side so that what the modifiers do to its points shows in the
// pixels, and what the renderer left bound and drew after drawing it once,
// so that a baseline can issue the same OpenGL calls by hand and must draw
// the same pixels before it is timed. A host is a
// graphicsbench::RenderingBenchHost with `rewire(renderer)`, which answers
// the modified geometry (none when it could not be made); it may give the
// colour shader of the draw with `colorShader()` (a white uniform colour
// otherwise).
//
// The renderer's vertex stage runs the pushed modifiers in push order, and a
// vertex-modified geometry pushes its modifier before it draws the geometry
// it decorates: the modifier applied last to the plane runs first.

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace modifiedplanebench
{
// The renderer's frame buffer, `size` pixels square.
struct Target
{
    Target(graphics::GLGraphicsContext& context, int size, const juce::String& name) : size(size)
    {
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {size, size}, true, false);
        target.initialize(&context, nullptr, name, false);
    }

    // Bound and cleared for the frame; false without a frame buffer.
    bool begin(graphics::GLGraphicsContext& context, int64_t frame)
    {
        context.beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return false;
        context.resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        return true;
    }

    int size;
    kavel::FrameBufferRenderer target;
};

// Where the plane (x and z in [-0.5, 0.5], its normal along y) lands in the
// target's window space, [0, 1] across and down: x across, z a band of a
// quarter of the height across the middle, and y, along which the modifiers
// lift the points, upwards at twice the scale. Seen from straight above (or
// edge-on, as with no window matrix) a lift would move no pixel.
inline glm::mat4 planeWindowMatrix()
{
    return {glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, -2.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.25f, 0.0f, 0.0f),
            glm::vec4(0.5f, 0.5f, 0.0f, 1.0f)};
}

template <class Host>
kavel::FragmentColorShader& colorShaderOf(Host& d)
{
    if constexpr (requires { d.colorShader(); })
        return d.colorShader();
    else
        return *d.service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f));
}

// One frame: the host's modifiers rewired over the plane, one geometry draw
// under the plane's window matrix, the target's resolve.
template <class Host>
bool drawThroughTheRenderer(Host& d, Target& target, int64_t frame)
{
    if (!target.begin(*d.context, frame))
        return false;
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    kavel::Geometry* modified = d.rewire(renderer);
    if (modified == nullptr)
        return false;
    renderer.pushWindowMatrix(planeWindowMatrix());
    renderer.drawGeometry(colorShaderOf(d), *modified, graphics::GeometryType::triangles);
    renderer.popWindowMatrix();
    target.target.endRender(frame);
    return true;
}

// What the renderer left bound after drawing the modified plane once.
struct CapturedDraw
{
    GLint program = 0;
    GLint vertexArray = 0;
    GLint framebuffer = 0;
    GLuint resolvedFramebuffer = 0;
    GLint uniformBuffer = 0;
    GLint uniformBufferSize = 0;
    GLsizei indexCount = 0;
    std::array<GLint, 8> bufferTextures{};
    std::array<GLint, 8> textures{};
    std::vector<uint8_t> uniformBlock;
    // The matrix the vertex stage placed the modified points with (the
    // renderer's window matrix, the draw depth's offset included).
    glm::mat4 window{1.0f};
    // The resolved target's pixels after that draw, RGBA.
    std::vector<uint8_t> pixels;
};

// The resolved target's pixels, RGBA.
inline std::vector<uint8_t> readResolvedTarget(const graphics::GLEntryPoints& gl, GLuint resolvedFramebuffer, int size)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, resolvedFramebuffer);
    gl.ReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixels;
}

// None (program 0, the benchmark skipped) when the draw could not be taken.
template <class Host>
CapturedDraw captureRendererDraw(benchmark::State& state, Host& d, Target& target)
{
    CapturedDraw c;
    // The frame buffer the renderer draws into, before unbinding resolves it.
    if (target.begin(*d.context, 1))
    {
        d.gl->getEntryPoints().GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &c.framebuffer);
        target.target.endRender(1);
    }
    if (!drawThroughTheRenderer(d, target, 1))
    {
        state.SkipWithError("the renderer's draw could not be taken");
        return c;
    }
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    c.window = target.target.renderer->getGlobals().window.getMatrix();
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &c.program);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &c.vertexArray);
    gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &c.uniformBuffer);
    for (GLuint unit = 0; unit < c.textures.size(); ++unit)
    {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.GetIntegerv(GL_TEXTURE_BINDING_BUFFER, &c.bufferTextures[unit]);
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &c.textures[unit]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    GLint elements = 0;
    gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    if (elements != 0)
    {
        GLint bytes = 0;
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elements));
        gl.GetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        c.indexCount = bytes / static_cast<GLint>(sizeof(uint32_t));
    }
    if (c.uniformBuffer != 0)
    {
        gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(c.uniformBuffer));
        gl.GetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &c.uniformBufferSize);
        c.uniformBlock.assign(static_cast<size_t>(c.uniformBufferSize), 0);
        if (const void* mapped = gl.MapBufferRange(GL_UNIFORM_BUFFER, 0, c.uniformBufferSize, GL_MAP_READ_BIT))
        {
            std::memcpy(c.uniformBlock.data(), mapped, c.uniformBlock.size());
            gl.UnmapBuffer(GL_UNIFORM_BUFFER);
        }
        gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    if (auto* resampled = dynamic_cast<graphics::GLResampledFrameBuffer*>(target.target.frameBuffer))
        if (graphics::GLFrameBuffer* resolved = resampled->getResolvedFrameBuffer())
            c.resolvedFramebuffer = resolved->getFramebufferForCurrentContext();
    gl.BindVertexArray(0);
    if (c.resolvedFramebuffer != 0)
        c.pixels = readResolvedTarget(gl, c.resolvedFramebuffer, target.size);
    d.gl->resetStateCache();
    if (c.program == 0 || c.vertexArray == 0 || c.indexCount == 0 || c.framebuffer == 0 || c.resolvedFramebuffer == 0)
    {
        state.SkipWithError("the renderer's draw could not be taken");
        c.program = 0;
    }
    return c;
}

// The plane's rows, drawn as the renderer draws them: triangle strips parted
// by the restart index.
inline void drawPlaneStrips(const graphics::GLEntryPoints& gl, const CapturedDraw& c)
{
    gl.Enable(GL_PRIMITIVE_RESTART);
    gl.PrimitiveRestartIndex(0xFFFFFFFFu);
    gl.DrawElements(GL_TRIANGLE_STRIP, c.indexCount, GL_UNSIGNED_INT, nullptr);
}

// What unbinding the renderer's frame buffer does: the blit into the one
// its texture is read from.
inline void resolveTarget(const graphics::GLEntryPoints& gl, const CapturedDraw& c, int size)
{
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(c.framebuffer));
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, c.resolvedFramebuffer);
    gl.BlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Whether a baseline's frame, drawn once by `drawOnce` into the captured
// frame buffer and resolved, shows the renderer's pixels: each channel
// within 3 of 255, but for one covered pixel in a hundred (the odd edge
// pixel a rounding puts on the other side). Counted in the benchmark's
// counters; otherwise the benchmark fails, since it would not time the same
// work.
template <class DrawOnce>
bool drawsTheRenderersPixels(benchmark::State& state, const graphics::GLEntryPoints& gl, const CapturedDraw& c,
                             int size, DrawOnce&& drawOnce)
{
    drawOnce();
    const std::vector<uint8_t> drawn = readResolvedTarget(gl, c.resolvedFramebuffer, size);
    int differing = 0;
    int covered = 0;
    for (size_t i = 0; i + 3 < drawn.size() && i + 3 < c.pixels.size(); i += 4)
    {
        if (c.pixels[i + 3] == 0 && drawn[i + 3] == 0)
            continue;
        ++covered;
        for (size_t k = 0; k < 4; ++k)
            if (std::abs(static_cast<int>(c.pixels[i + k]) - static_cast<int>(drawn[i + k])) > 3)
            {
                ++differing;
                break;
            }
    }
    state.counters["covered pixels"] = covered;
    state.counters["differing pixels"] = differing;
    if (c.pixels.size() != drawn.size() || covered == 0 || differing > covered / 100)
    {
        state.SkipWithError("the baseline does not draw the renderer's pixels");
        return false;
    }
    return true;
}

// Times the frame through the renderer, after a first frame that generates
// and compiles the program and builds the plane.
template <class Host>
void timeThroughTheRenderer(benchmark::State& state, Host& d, Target& target, const char* failure)
{
    if (!drawThroughTheRenderer(d, target, 1))
    {
        state.SkipWithError(failure);
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!drawThroughTheRenderer(d, target, frame++))
        {
            state.SkipWithError(failure);
            break;
        }
        d.gl->finish();
    }
}
} // namespace modifiedplanebench
