#pragma once

// The frame of the node-modifier benchmarks: a plane rewired through its
// host's modifiers and drawn into a square target through the renderer, and
// what the renderer left bound after drawing it once, so that a baseline can
// issue the same OpenGL calls by hand. A host is a
// graphicsbench::RenderingBenchHost with `rewire(renderer)`, which answers
// the modified geometry (none when it could not be made).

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

// One frame: the host's modifiers rewired over the plane, one geometry draw,
// the target's resolve.
template <class Host>
bool drawThroughTheRenderer(Host& d, Target& target, int64_t frame)
{
    if (!target.begin(*d.context, frame))
        return false;
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    kavel::Geometry* modified = d.rewire(renderer);
    if (modified == nullptr)
        return false;
    renderer.drawGeometry(*d.service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f)), *modified,
                          graphics::GeometryType::triangles);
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
};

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
