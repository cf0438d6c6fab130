#pragma once

// What the hand-written sides of the module's benchmarks draw with and into,
// made straight in OpenGL on the benchmark's context.

#include <graphics/GLFunctions.h>

namespace handdrawn
{
// The linked program of the two sources; 0 when it does not link.
inline GLuint linkProgram(const graphics::GLEntryPoints& gl, const char* vertexSource, const char* fragmentSource)
{
    const auto compile = [&gl](GLenum kind, const char* source) {
        const GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        return shader;
    };
    const GLuint program = gl.CreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    gl.DeleteProgram(program);
    return 0;
}

// `count` pictures of width × height, RGBA at 8 bits with linear filters
// (and the anisotropy, when above 0), each the colour attachment of a frame
// buffer of its own.
inline void makePictureTargets(const graphics::GLEntryPoints& gl, int count, int width, int height, int anisotropy,
                               GLuint* textures, GLuint* frameBuffers)
{
    gl.GenTextures(count, textures);
    gl.GenFramebuffers(count, frameBuffers);
    for (int i = 0; i < count; ++i)
    {
        gl.BindTexture(GL_TEXTURE_2D, textures[i]);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (anisotropy > 0)
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffers[i]);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// A vertex array, left bound, over one new buffer of 2D positions at
// attribute 0.
inline void makePositionArray(const graphics::GLEntryPoints& gl, const void* positions, GLsizeiptr bytes, GLuint& array,
                              GLuint& buffer)
{
    gl.GenVertexArrays(1, &array);
    gl.GenBuffers(1, &buffer);
    gl.BindVertexArray(array);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, bytes, positions, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
}

// Unbinds and deletes what the two makers above made.
inline void deleteDrawing(const graphics::GLEntryPoints& gl, int count, const GLuint* textures,
                          const GLuint* frameBuffers, GLuint array, GLuint buffer)
{
    gl.UseProgram(0);
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &array);
    gl.DeleteBuffers(1, &buffer);
    gl.DeleteFramebuffers(count, frameBuffers);
    gl.DeleteTextures(count, textures);
}
} // namespace handdrawn
