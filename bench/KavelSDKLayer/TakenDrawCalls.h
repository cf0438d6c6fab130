// What the benchmarks that issue a pipeline's frame again by hand share: the
// draw calls of a frame taken call by call with the state each one had
// bound, and one taken draw issued again with that state.
#pragma once

#include <graphics/GLFunctions.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace layerbench
{
constexpr int probedUnits = 16;
constexpr int probedBlockBindings = 8;

// What one draw call of the renderer had bound when it was issued.
struct TakenDraw
{
    enum class Call
    {
        elements,
        elementsBaseVertex,
        elementsInstanced,
        arrays
    };
    struct Block
    {
        GLuint binding = 0;
        GLint buffer = 0;
        GLint start = 0;
        GLint size = 0;
        std::vector<uint8_t> bytes;
    };
    struct Unit
    {
        GLuint unit = 0;
        GLint texture2d = 0;
        GLint bufferTexture = 0;
        GLint sampler = 0;
        // The buffer a buffer texture reads and what it held.
        GLint store = 0;
        std::vector<uint8_t> storeBytes;
    };

    Call call = Call::elements;
    GLenum mode = 0;
    GLint first = 0;
    GLsizei count = 0;
    GLenum type = 0;
    const void* indices = nullptr;
    GLint baseVertex = 0;
    GLsizei instances = 1;

    GLint program = 0;
    GLint vertexArray = 0;
    GLint framebuffer = 0;
    std::array<GLint, 4> viewport{};
    bool blend = false;
    GLint equationRgb = 0, equationAlpha = 0, sourceRgb = 0, destinationRgb = 0, sourceAlpha = 0, destinationAlpha = 0;
    std::array<GLfloat, 4> blendColor{};
    bool depthTest = false;
    bool scissorTest = false;
    bool cullFace = false;
    std::vector<Block> blocks;
    std::vector<Unit> units;
};

// A blit of the frame, with the frame buffers it read and drew.
struct TakenBlit
{
    std::array<GLint, 8> rectangles{};
    GLbitfield mask = 0;
    GLenum filter = 0;
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
};

// Replaces the draw calls of the context's entry points while it lives, so
// that each draw writes down its call and its state before it runs; counts
// the clears and blits the frame issues besides.
class DrawTaker
{
public:
    explicit DrawTaker(graphics::GLFunctions& functions)
        : entries(const_cast<graphics::GLEntryPoints&>(functions.getEntryPoints())), saved(entries)
    {
        current = this;
        entries.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            takeElements(TakenDraw::Call::elements, mode, count, type, indices);
            current->saved.DrawElements(mode, count, type, indices);
        };
        entries.DrawElementsBaseVertex = [](GLenum mode, GLsizei count, GLenum type, const void* indices,
                                            GLint baseVertex) {
            takeElements(TakenDraw::Call::elementsBaseVertex, mode, count, type, indices).baseVertex = baseVertex;
            current->saved.DrawElementsBaseVertex(mode, count, type, indices, baseVertex);
        };
        entries.DrawElementsInstanced = [](GLenum mode, GLsizei count, GLenum type, const void* indices,
                                           GLsizei instances) {
            takeElements(TakenDraw::Call::elementsInstanced, mode, count, type, indices).instances = instances;
            current->saved.DrawElementsInstanced(mode, count, type, indices, instances);
        };
        entries.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            TakenDraw& draw = current->take(TakenDraw::Call::arrays);
            draw.mode = mode;
            draw.first = first;
            draw.count = count;
            current->saved.DrawArrays(mode, first, count);
        };
        // Calls the hand-written frame does not make.
        entries.DrawElementsInstancedBaseVertex = [](GLenum mode, GLsizei count, GLenum type, const void* indices,
                                                     GLsizei instances, GLint baseVertex) {
            ++current->others;
            current->saved.DrawElementsInstancedBaseVertex(mode, count, type, indices, instances, baseVertex);
        };
        entries.DrawArraysInstanced = [](GLenum mode, GLint first, GLsizei count, GLsizei instances) {
            ++current->others;
            current->saved.DrawArraysInstanced(mode, first, count, instances);
        };
        entries.BlitFramebuffer = [](GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1,
                                     GLbitfield mask, GLenum filter) {
            TakenBlit& blit = current->blits.emplace_back();
            blit.rectangles = {x0, y0, x1, y1, u0, v0, u1, v1};
            blit.mask = mask;
            blit.filter = filter;
            current->saved.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &blit.readFramebuffer);
            current->saved.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &blit.drawFramebuffer);
            current->saved.BlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
        };
        entries.Clear = [](GLbitfield mask) {
            ++current->clears;
            current->saved.Clear(mask);
        };
    }
    ~DrawTaker()
    {
        entries = saved;
        current = nullptr;
    }
    DrawTaker(const DrawTaker&) = delete;
    DrawTaker& operator=(const DrawTaker&) = delete;

    std::vector<TakenDraw> draws;
    std::vector<TakenBlit> blits;
    int clears = 0;
    int others = 0;

private:
    static TakenDraw& takeElements(TakenDraw::Call call, GLenum mode, GLsizei count, GLenum type, const void* indices)
    {
        TakenDraw& draw = current->take(call);
        draw.mode = mode;
        draw.count = count;
        draw.type = type;
        draw.indices = indices;
        return draw;
    }

    TakenDraw& take(TakenDraw::Call call)
    {
        const graphics::GLEntryPoints& gl = saved;
        TakenDraw& draw = draws.emplace_back();
        draw.call = call;
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &draw.program);
        gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &draw.vertexArray);
        gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw.framebuffer);
        gl.GetIntegerv(GL_VIEWPORT, draw.viewport.data());
        draw.blend = gl.IsEnabled(GL_BLEND) == GL_TRUE;
        gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &draw.equationRgb);
        gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &draw.equationAlpha);
        gl.GetIntegerv(GL_BLEND_SRC_RGB, &draw.sourceRgb);
        gl.GetIntegerv(GL_BLEND_DST_RGB, &draw.destinationRgb);
        gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &draw.sourceAlpha);
        gl.GetIntegerv(GL_BLEND_DST_ALPHA, &draw.destinationAlpha);
        gl.GetFloatv(GL_BLEND_COLOR, draw.blendColor.data());
        draw.depthTest = gl.IsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        draw.scissorTest = gl.IsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
        draw.cullFace = gl.IsEnabled(GL_CULL_FACE) == GL_TRUE;
        GLint uniformBufferBefore = 0;
        gl.GetIntegerv(GL_UNIFORM_BUFFER_BINDING, &uniformBufferBefore);
        for (GLuint binding = 0; binding < probedBlockBindings; ++binding)
        {
            TakenDraw::Block block;
            block.binding = binding;
            gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, binding, &block.buffer);
            if (block.buffer == 0)
                continue;
            gl.GetIntegeri_v(GL_UNIFORM_BUFFER_START, binding, &block.start);
            gl.GetIntegeri_v(GL_UNIFORM_BUFFER_SIZE, binding, &block.size);
            gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(block.buffer));
            if (block.size == 0)
                gl.GetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &block.size);
            block.bytes = readBuffer(gl, GL_UNIFORM_BUFFER, block.start, block.size);
            draw.blocks.push_back(std::move(block));
        }
        gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(uniformBufferBefore));
        // What the renderer has bound stays bound: its state cache counts on it.
        GLint activeBefore = 0;
        GLint textureBufferBefore = 0;
        gl.GetIntegerv(GL_ACTIVE_TEXTURE, &activeBefore);
        gl.GetIntegerv(GL_TEXTURE_BUFFER, &textureBufferBefore);
        for (GLuint unit = 0; unit < probedUnits; ++unit)
        {
            TakenDraw::Unit taken;
            taken.unit = unit;
            gl.ActiveTexture(GL_TEXTURE0 + unit);
            gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &taken.texture2d);
            gl.GetIntegerv(GL_TEXTURE_BINDING_BUFFER, &taken.bufferTexture);
            gl.GetIntegerv(GL_SAMPLER_BINDING, &taken.sampler);
            if (taken.texture2d == 0 && taken.bufferTexture == 0)
                continue;
            if (taken.bufferTexture != 0)
            {
                gl.GetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_DATA_STORE_BINDING, &taken.store);
                if (taken.store != 0)
                {
                    GLint bytes = 0;
                    gl.BindBuffer(GL_TEXTURE_BUFFER, static_cast<GLuint>(taken.store));
                    gl.GetBufferParameteriv(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &bytes);
                    taken.storeBytes = readBuffer(gl, GL_TEXTURE_BUFFER, 0, bytes);
                }
            }
            draw.units.push_back(std::move(taken));
        }
        gl.BindBuffer(GL_TEXTURE_BUFFER, static_cast<GLuint>(textureBufferBefore));
        gl.ActiveTexture(static_cast<GLenum>(activeBefore));
        return draw;
    }

    static std::vector<uint8_t> readBuffer(const graphics::GLEntryPoints& gl, GLenum target, GLint start, GLint size)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)), 0);
        if (size > 0)
            if (const void* mapped = gl.MapBufferRange(target, start, size, GL_MAP_READ_BIT))
            {
                std::memcpy(bytes.data(), mapped, bytes.size());
                gl.UnmapBuffer(target);
            }
        return bytes;
    }

    static inline DrawTaker* current = nullptr;
    graphics::GLEntryPoints& entries;
    const graphics::GLEntryPoints saved;
};

// The taken draw again: its frame buffer and viewport, program, uniform
// blocks (filled again), textures and buffer textures (filled again),
// blending, tests and vertex array, then the call.
inline void issueTakenDraw(const graphics::GLEntryPoints& gl, const TakenDraw& draw)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(draw.framebuffer));
    gl.Viewport(draw.viewport[0], draw.viewport[1], draw.viewport[2], draw.viewport[3]);
    gl.UseProgram(static_cast<GLuint>(draw.program));
    for (const TakenDraw::Block& block : draw.blocks)
    {
        gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(block.buffer));
        gl.BufferSubData(GL_UNIFORM_BUFFER, block.start, block.size, block.bytes.data());
        gl.BindBufferRange(GL_UNIFORM_BUFFER, block.binding, static_cast<GLuint>(block.buffer), block.start,
                           block.size);
    }
    for (const TakenDraw::Unit& unit : draw.units)
    {
        gl.ActiveTexture(GL_TEXTURE0 + unit.unit);
        if (unit.store != 0 && !unit.storeBytes.empty())
        {
            gl.BindBuffer(GL_TEXTURE_BUFFER, static_cast<GLuint>(unit.store));
            gl.BufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(unit.storeBytes.size()),
                             unit.storeBytes.data());
        }
        gl.BindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(unit.bufferTexture));
        gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unit.texture2d));
        gl.BindSampler(unit.unit, static_cast<GLuint>(unit.sampler));
    }
    gl.ActiveTexture(GL_TEXTURE0);
    if (draw.blend)
        gl.Enable(GL_BLEND);
    else
        gl.Disable(GL_BLEND);
    gl.BlendEquationSeparate(static_cast<GLenum>(draw.equationRgb), static_cast<GLenum>(draw.equationAlpha));
    gl.BlendFuncSeparate(static_cast<GLenum>(draw.sourceRgb), static_cast<GLenum>(draw.destinationRgb),
                         static_cast<GLenum>(draw.sourceAlpha), static_cast<GLenum>(draw.destinationAlpha));
    gl.BlendColor(draw.blendColor[0], draw.blendColor[1], draw.blendColor[2], draw.blendColor[3]);
    for (const auto& [enabled, capability] :
         {std::pair{draw.depthTest, GL_DEPTH_TEST}, std::pair{draw.scissorTest, GL_SCISSOR_TEST},
          std::pair{draw.cullFace, GL_CULL_FACE}})
        if (enabled)
            gl.Enable(capability);
        else
            gl.Disable(capability);
    gl.BindVertexArray(static_cast<GLuint>(draw.vertexArray));
    switch (draw.call)
    {
        case TakenDraw::Call::elements: gl.DrawElements(draw.mode, draw.count, draw.type, draw.indices); break;
        case TakenDraw::Call::elementsBaseVertex:
            gl.DrawElementsBaseVertex(draw.mode, draw.count, draw.type, draw.indices, draw.baseVertex);
            break;
        case TakenDraw::Call::elementsInstanced:
            gl.DrawElementsInstanced(draw.mode, draw.count, draw.type, draw.indices, draw.instances);
            break;
        case TakenDraw::Call::arrays: gl.DrawArrays(draw.mode, draw.first, draw.count); break;
    }
}

// Every pixel of the frame buffer's first target, width x height values of
// the format (GL_RED: one byte each, GL_RGBA: four), row by row.
inline std::vector<uint8_t> readTakenTarget(const graphics::GLEntryPoints& gl, GLint framebuffer, int width, int height,
                                            GLenum format)
{
    const size_t bytes = format == GL_RED ? 1 : 4;
    std::vector<uint8_t> values(static_cast<size_t>(width) * static_cast<size_t>(height) * bytes, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, values.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return values;
}

// The taken blit again, between the frame buffers it read and drew.
inline void issueTakenBlit(const graphics::GLEntryPoints& gl, const TakenBlit& blit)
{
    const auto& r = blit.rectangles;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(blit.readFramebuffer));
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(blit.drawFramebuffer));
    gl.BlitFramebuffer(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], blit.mask, blit.filter);
}
} // namespace layerbench
