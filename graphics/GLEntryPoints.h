#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace graphics
{
// The OpenGL entry points of one context, as plain function pointers. The
// program fills them from GLEW once a context is current
// (fillGLEntryPointsFromGlew); tests fill them with a fake driver. Only
// graphics/GLEntryPointsFromGlew.cpp includes GLEW: its headers turn every
// gl* name into a macro, which would rewrite the names below.
//
// Each list row: result, name of the table's wrapper, entry point (the OpenGL
// name without "gl"), parameters, arguments.

// Entry points that the function table calls only through its own
// operations (cached state, checks), never passed through as they are.
#define KAVEL_GL_STATE_ENTRY_POINTS(X)                                                                                 \
    X(void, Enable, (GLenum cap), (cap))                                                                               \
    X(void, Disable, (GLenum cap), (cap))                                                                              \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                                       \
    X(void, GetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                                              \
    X(void, GetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                                  \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                                \
    X(GLenum, GetError, (), ())                                                                                        \
    X(void, UseProgram, (GLuint program), (program))                                                                   \
    X(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                               \
    X(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer), (target, renderbuffer))                            \
    X(void, BindVertexArray, (GLuint array), (array))                                                                  \
    X(void, BindTransformFeedback, (GLenum target, GLuint id), (target, id))                                           \
    X(void, ActiveTexture, (GLenum texture), (texture))                                                                \
    X(void, BlendFuncSeparate, (GLenum sourceRgb, GLenum destinationRgb, GLenum sourceAlpha, GLenum destinationAlpha), \
      (sourceRgb, destinationRgb, sourceAlpha, destinationAlpha))                                                      \
    X(void, BlendColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))          \
    X(void, BlendEquation, (GLenum mode), (mode))                                                                      \
    X(void, BlendEquationSeparate, (GLenum modeRgb, GLenum modeAlpha), (modeRgb, modeAlpha))                           \
    X(void, PrimitiveRestartIndex, (GLuint index), (index))                                                            \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                        \
    X(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))                         \
    X(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))          \
    X(void, ColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha))   \
    X(void, DepthFunc, (GLenum func), (func))                                                                          \
    X(void, DepthMask, (GLboolean flag), (flag))                                                                       \
    X(void, CullFace, (GLenum mode), (mode))                                                                           \
    X(void, FrontFace, (GLenum mode), (mode))                                                                          \
    X(void, PointSize, (GLfloat size), (size))                                                                         \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode))                                                        \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                                  \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                                           \
    X(void, BindSampler, (GLuint unit, GLuint sampler), (unit, sampler))                                               \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                              \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))                            \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                              \
      (mode, count, type, indices))                                                                                    \
    X(void, DrawElementsInstanced, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances),  \
      (mode, count, type, indices, instances))                                                                         \
    X(void, DrawElementsBaseVertex, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint baseVertex),  \
      (mode, count, type, indices, baseVertex))                                                                        \
    X(void, DrawElementsInstancedBaseVertex,                                                                           \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances, GLint baseVertex),             \
      (mode, count, type, indices, instances, baseVertex))                                                             \
    X(void, RenderbufferStorage, (GLenum target, GLenum internalFormat, GLsizei width, GLsizei height),                \
      (target, internalFormat, width, height))                                                                         \
    X(void, RenderbufferStorageMultisample,                                                                            \
      (GLenum target, GLsizei samples, GLenum internalFormat, GLsizei width, GLsizei height),                          \
      (target, samples, internalFormat, width, height))                                                                \
    X(GLenum, CheckFramebufferStatus, (GLenum target), (target))                                                       \
    X(GLsync, FenceSync, (GLenum condition, GLbitfield flags), (condition, flags))                                     \
    X(void, CopyTexImage2D,                                                                                            \
      (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height,             \
       GLint border),                                                                                                  \
      (target, level, internalFormat, x, y, width, height, border))

// Entry points that the table passes through unchanged, one wrapper each.
#define KAVEL_GL_PASS_THROUGH_ENTRY_POINTS(X)                                                                          \
    X(GLuint, createShader, CreateShader, (GLenum type), (type))                                                       \
    X(void, shaderSource, ShaderSource,                                                                                \
      (GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths),                              \
      (shader, count, strings, lengths))                                                                               \
    X(void, compileShader, CompileShader, (GLuint shader), (shader))                                                   \
    X(void, getShaderiv, GetShaderiv, (GLuint shader, GLenum pname, GLint * params), (shader, pname, params))          \
    X(void, getShaderInfoLog, GetShaderInfoLog, (GLuint shader, GLsizei size, GLsizei * length, GLchar * log),         \
      (shader, size, length, log))                                                                                     \
    X(void, deleteShader, DeleteShader, (GLuint shader), (shader))                                                     \
    X(GLuint, createProgram, CreateProgram, (), ())                                                                    \
    X(void, attachShader, AttachShader, (GLuint program, GLuint shader), (program, shader))                            \
    X(void, detachShader, DetachShader, (GLuint program, GLuint shader), (program, shader))                            \
    X(void, bindAttribLocation, BindAttribLocation, (GLuint program, GLuint index, const GLchar* name),                \
      (program, index, name))                                                                                          \
    X(void, bindFragDataLocation, BindFragDataLocation, (GLuint program, GLuint color, const GLchar* name),            \
      (program, color, name))                                                                                          \
    X(void, bindFragDataLocationIndexed, BindFragDataLocationIndexed,                                                  \
      (GLuint program, GLuint color, GLuint index, const GLchar* name), (program, color, index, name))                 \
    X(void, transformFeedbackVaryings, TransformFeedbackVaryings,                                                      \
      (GLuint program, GLsizei count, const GLchar* const* varyings, GLenum bufferMode),                               \
      (program, count, varyings, bufferMode))                                                                          \
    X(void, programParameteri, ProgramParameteri, (GLuint program, GLenum pname, GLint value),                         \
      (program, pname, value))                                                                                         \
    X(void, linkProgram, LinkProgram, (GLuint program), (program))                                                     \
    X(void, validateProgram, ValidateProgram, (GLuint program), (program))                                             \
    X(void, getProgramiv, GetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))      \
    X(void, getProgramInfoLog, GetProgramInfoLog, (GLuint program, GLsizei size, GLsizei * length, GLchar * log),      \
      (program, size, length, log))                                                                                    \
    X(void, getProgramBinary, GetProgramBinary,                                                                        \
      (GLuint program, GLsizei size, GLsizei * length, GLenum * binaryFormat, void* binary),                           \
      (program, size, length, binaryFormat, binary))                                                                   \
    X(void, programBinary, ProgramBinary, (GLuint program, GLenum binaryFormat, const void* binary, GLsizei length),   \
      (program, binaryFormat, binary, length))                                                                         \
    X(void, deleteProgram, DeleteProgram, (GLuint program), (program))                                                 \
    X(void, getActiveAttrib, GetActiveAttrib,                                                                          \
      (GLuint program, GLuint index, GLsizei size, GLsizei * length, GLint * count, GLenum * type, GLchar * name),     \
      (program, index, size, length, count, type, name))                                                               \
    X(void, getActiveUniform, GetActiveUniform,                                                                        \
      (GLuint program, GLuint index, GLsizei size, GLsizei * length, GLint * count, GLenum * type, GLchar * name),     \
      (program, index, size, length, count, type, name))                                                               \
    X(GLint, getAttribLocation, GetAttribLocation, (GLuint program, const GLchar* name), (program, name))              \
    X(GLint, getUniformLocation, GetUniformLocation, (GLuint program, const GLchar* name), (program, name))            \
    X(GLint, getFragDataLocation, GetFragDataLocation, (GLuint program, const GLchar* name), (program, name))          \
    X(GLint, getFragDataIndex, GetFragDataIndex, (GLuint program, const GLchar* name), (program, name))                \
    X(void, getTransformFeedbackVarying, GetTransformFeedbackVarying,                                                  \
      (GLuint program, GLuint index, GLsizei size, GLsizei * length, GLsizei * count, GLenum * type, GLchar * name),   \
      (program, index, size, length, count, type, name))                                                               \
    X(void, uniform1f, Uniform1f, (GLint location, GLfloat x), (location, x))                                          \
    X(void, uniform1i, Uniform1i, (GLint location, GLint x), (location, x))                                            \
    X(void, uniform2f, Uniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y))                            \
    X(void, uniform2i, Uniform2i, (GLint location, GLint x, GLint y), (location, x, y))                                \
    X(void, uniform3f, Uniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z))              \
    X(void, uniform3i, Uniform3i, (GLint location, GLint x, GLint y, GLint z), (location, x, y, z))                    \
    X(void, uniform4f, Uniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w),                        \
      (location, x, y, z, w))                                                                                          \
    X(void, uniform4i, Uniform4i, (GLint location, GLint x, GLint y, GLint z, GLint w), (location, x, y, z, w))        \
    X(void, uniformMatrix3fv, UniformMatrix3fv,                                                                        \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values),                                     \
      (location, count, transpose, values))                                                                            \
    X(void, uniformMatrix4fv, UniformMatrix4fv,                                                                        \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values),                                     \
      (location, count, transpose, values))                                                                            \
    X(void, genBuffers, GenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                       \
    X(void, deleteBuffers, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                            \
    X(GLboolean, isBuffer, IsBuffer, (GLuint buffer), (buffer))                                                        \
    X(void, bufferData, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                  \
      (target, size, data, usage))                                                                                     \
    X(void, bufferSubData, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),         \
      (target, offset, size, data))                                                                                    \
    X(void, copyBufferSubData, CopyBufferSubData,                                                                      \
      (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size),             \
      (readTarget, writeTarget, readOffset, writeOffset, size))                                                        \
    X(void*, mapBuffer, MapBuffer, (GLenum target, GLenum access), (target, access))                                   \
    X(void*, mapBufferRange, MapBufferRange, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),   \
      (target, offset, length, access))                                                                                \
    X(GLboolean, unmapBuffer, UnmapBuffer, (GLenum target), (target))                                                  \
    X(void*, mapNamedBuffer, MapNamedBuffer, (GLuint buffer, GLenum access), (buffer, access))                         \
    X(void*, mapNamedBufferRange, MapNamedBufferRange,                                                                 \
      (GLuint buffer, GLintptr offset, GLsizeiptr length, GLbitfield access), (buffer, offset, length, access))        \
    X(GLboolean, unmapNamedBuffer, UnmapNamedBuffer, (GLuint buffer), (buffer))                                        \
    X(void, namedBufferData, NamedBufferData, (GLuint buffer, GLsizeiptr size, const void* data, GLenum usage),        \
      (buffer, size, data, usage))                                                                                     \
    X(void, getBufferParameteriv, GetBufferParameteriv, (GLenum target, GLenum pname, GLint * params),                 \
      (target, pname, params))                                                                                         \
    X(void, bindBufferBase, BindBufferBase, (GLenum target, GLuint index, GLuint buffer), (target, index, buffer))     \
    X(void, bindBufferRange, BindBufferRange,                                                                          \
      (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size),                                  \
      (target, index, buffer, offset, size))                                                                           \
    X(void, genVertexArrays, GenVertexArrays, (GLsizei n, GLuint * arrays), (n, arrays))                               \
    X(void, deleteVertexArrays, DeleteVertexArrays, (GLsizei n, const GLuint* arrays), (n, arrays))                    \
    X(void, enableVertexAttribArray, EnableVertexAttribArray, (GLuint index), (index))                                 \
    X(void, disableVertexAttribArray, DisableVertexAttribArray, (GLuint index), (index))                               \
    X(void, vertexAttribPointer, VertexAttribPointer,                                                                  \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),              \
      (index, size, type, normalized, stride, pointer))                                                                \
    X(void, vertexAttribIPointer, VertexAttribIPointer,                                                                \
      (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer),                                    \
      (index, size, type, stride, pointer))                                                                            \
    X(void, vertexAttrib4f, VertexAttrib4f, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w),                \
      (index, x, y, z, w))                                                                                             \
    X(void, drawArrays, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                   \
    X(void, drawArraysInstanced, DrawArraysInstanced, (GLenum mode, GLint first, GLsizei count, GLsizei instances),    \
      (mode, first, count, instances))                                                                                 \
    X(void, drawBuffer, DrawBuffer, (GLenum buffer), (buffer))                                                         \
    X(void, drawBuffers, DrawBuffers, (GLsizei n, const GLenum* buffers), (n, buffers))                                \
    X(void, readBuffer, ReadBuffer, (GLenum source), (source))                                                         \
    X(void, clear, Clear, (GLbitfield mask), (mask))                                                                   \
    X(void, genTextures, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                                   \
    X(void, deleteTextures, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                        \
    X(void, texImage1D, TexImage1D,                                                                                    \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format, GLenum type,      \
       const void* pixels),                                                                                            \
      (target, level, internalFormat, width, border, format, type, pixels))                                            \
    X(void, texImage2D, TexImage2D,                                                                                    \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const void* pixels),                                                                               \
      (target, level, internalFormat, width, height, border, format, type, pixels))                                    \
    X(void, texImage3D, TexImage3D,                                                                                    \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLsizei depth, GLint border,   \
       GLenum format, GLenum type, const void* pixels),                                                                \
      (target, level, internalFormat, width, height, depth, border, format, type, pixels))                             \
    X(void, texSubImage1D, TexSubImage1D,                                                                              \
      (GLenum target, GLint level, GLint x, GLsizei width, GLenum format, GLenum type, const void* pixels),            \
      (target, level, x, width, format, type, pixels))                                                                 \
    X(void, texSubImage2D, TexSubImage2D,                                                                              \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,        \
       const void* pixels),                                                                                            \
      (target, level, x, y, width, height, format, type, pixels))                                                      \
    X(void, texSubImage3D, TexSubImage3D,                                                                              \
      (GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height, GLsizei depth,            \
       GLenum format, GLenum type, const void* pixels),                                                                \
      (target, level, x, y, z, width, height, depth, format, type, pixels))                                            \
    X(void, compressedTexImage2D, CompressedTexImage2D,                                                                \
      (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border,                 \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, internalFormat, width, height, border, imageSize, data))                                         \
    X(void, compressedTexImage3D, CompressedTexImage3D,                                                                \
      (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth, GLint border,  \
       GLsizei imageSize, const void* data),                                                                           \
      (target, level, internalFormat, width, height, depth, border, imageSize, data))                                  \
    X(void, compressedTexSubImage2D, CompressedTexSubImage2D,                                                          \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,  \
       const void* data),                                                                                              \
      (target, level, x, y, width, height, format, imageSize, data))                                                   \
    X(void, copyTexSubImage2D, CopyTexSubImage2D,                                                                      \
      (GLenum target, GLint level, GLint x, GLint y, GLint readX, GLint readY, GLsizei width, GLsizei height),         \
      (target, level, x, y, readX, readY, width, height))                                                              \
    X(void, getTexImage, GetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, void* pixels),          \
      (target, level, format, type, pixels))                                                                           \
    X(void, getCompressedTexImage, GetCompressedTexImage, (GLenum target, GLint level, void* pixels),                  \
      (target, level, pixels))                                                                                         \
    X(void, getTexLevelParameteriv, GetTexLevelParameteriv,                                                            \
      (GLenum target, GLint level, GLenum pname, GLint * params), (target, level, pname, params))                      \
    X(void, texParameterIiv, TexParameterIiv, (GLenum target, GLenum pname, const GLint* params),                      \
      (target, pname, params))                                                                                         \
    X(void, texBuffer, TexBuffer, (GLenum target, GLenum internalFormat, GLuint buffer),                               \
      (target, internalFormat, buffer))                                                                                \
    X(void, generateMipmap, GenerateMipmap, (GLenum target), (target))                                                 \
    X(void, genSamplers, GenSamplers, (GLsizei n, GLuint * samplers), (n, samplers))                                   \
    X(void, deleteSamplers, DeleteSamplers, (GLsizei n, const GLuint* samplers), (n, samplers))                        \
    X(void, samplerParameteri, SamplerParameteri, (GLuint sampler, GLenum pname, GLint param),                         \
      (sampler, pname, param))                                                                                         \
    X(void, genFramebuffers, GenFramebuffers, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                   \
    X(GLboolean, isFramebuffer, IsFramebuffer, (GLuint framebuffer), (framebuffer))                                    \
    X(void, framebufferTexture2D, FramebufferTexture2D,                                                                \
      (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level),                           \
      (target, attachment, textureTarget, texture, level))                                                             \
    X(void, framebufferTexture3D, FramebufferTexture3D,                                                                \
      (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level, GLint layer),              \
      (target, attachment, textureTarget, texture, level, layer))                                                      \
    X(void, framebufferRenderbuffer, FramebufferRenderbuffer,                                                          \
      (GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer),                              \
      (target, attachment, renderbufferTarget, renderbuffer))                                                          \
    X(void, blitFramebuffer, BlitFramebuffer,                                                                          \
      (GLint sourceX0, GLint sourceY0, GLint sourceX1, GLint sourceY1, GLint destinationX0, GLint destinationY0,       \
       GLint destinationX1, GLint destinationY1, GLbitfield mask, GLenum filter),                                      \
      (sourceX0, sourceY0, sourceX1, sourceY1, destinationX0, destinationY0, destinationX1, destinationY1, mask,       \
       filter))                                                                                                        \
    X(void, genRenderbuffers, GenRenderbuffers, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))               \
    X(void, deleteRenderbuffers, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))    \
    X(void, getRenderbufferParameteriv, GetRenderbufferParameteriv, (GLenum target, GLenum pname, GLint * params),     \
      (target, pname, params))                                                                                         \
    X(void, genQueries, GenQueries, (GLsizei n, GLuint * queries), (n, queries))                                       \
    X(void, deleteQueries, DeleteQueries, (GLsizei n, const GLuint* queries), (n, queries))                            \
    X(void, beginQuery, BeginQuery, (GLenum target, GLuint query), (target, query))                                    \
    X(void, endQuery, EndQuery, (GLenum target), (target))                                                             \
    X(void, queryCounter, QueryCounter, (GLuint query, GLenum target), (query, target))                                \
    X(void, getQueryObjectiv, GetQueryObjectiv, (GLuint query, GLenum pname, GLint * params), (query, pname, params))  \
    X(void, getQueryObjectuiv, GetQueryObjectuiv, (GLuint query, GLenum pname, GLuint * params),                       \
      (query, pname, params))                                                                                          \
    X(void, getQueryObjectui64v, GetQueryObjectui64v, (GLuint query, GLenum pname, GLuint64 * params),                 \
      (query, pname, params))                                                                                          \
    X(void, genTransformFeedbacks, GenTransformFeedbacks, (GLsizei n, GLuint * ids), (n, ids))                         \
    X(void, deleteTransformFeedbacks, DeleteTransformFeedbacks, (GLsizei n, const GLuint* ids), (n, ids))              \
    X(GLboolean, isTransformFeedback, IsTransformFeedback, (GLuint id), (id))                                          \
    X(void, beginTransformFeedback, BeginTransformFeedback, (GLenum primitiveMode), (primitiveMode))                   \
    X(void, endTransformFeedback, EndTransformFeedback, (), ())                                                        \
    X(void, pauseTransformFeedback, PauseTransformFeedback, (), ())                                                    \
    X(void, resumeTransformFeedback, ResumeTransformFeedback, (), ())                                                  \
    X(void, drawTransformFeedback, DrawTransformFeedback, (GLenum mode, GLuint id), (mode, id))                        \
    X(void, drawTransformFeedbackInstanced, DrawTransformFeedbackInstanced,                                            \
      (GLenum mode, GLuint id, GLsizei instances), (mode, id, instances))                                              \
    X(GLenum, clientWaitSync, ClientWaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout),                       \
      (sync, flags, timeout))                                                                                          \
    X(void, waitSync, WaitSync, (GLsync sync, GLbitfield flags, GLuint64 timeout), (sync, flags, timeout))             \
    X(GLboolean, isSync, IsSync, (GLsync sync), (sync))                                                                \
    X(void, getSynciv, GetSynciv, (GLsync sync, GLenum pname, GLsizei count, GLsizei * length, GLint * values),        \
      (sync, pname, count, length, values))                                                                            \
    X(void, deleteSync, DeleteSync, (GLsync sync), (sync))                                                             \
    X(void, readPixels, ReadPixels,                                                                                    \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),                     \
      (x, y, width, height, format, type, pixels))                                                                     \
    X(void, flush, Flush, (), ())                                                                                      \
    X(void, finish, Finish, (), ())                                                                                    \
    X(void, texParameteri, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))          \
    X(void, samplerParameterf, SamplerParameterf, (GLuint sampler, GLenum pname, GLfloat param),                       \
      (sampler, pname, param))                                                                                         \
    X(void, getVertexAttribiv, GetVertexAttribiv, (GLuint index, GLenum pname, GLint * params),                        \
      (index, pname, params))                                                                                          \
    X(GLboolean, isVertexArray, IsVertexArray, (GLuint array), (array))                                                \
    X(GLboolean, isTexture, IsTexture, (GLuint texture), (texture))                                                    \
    X(void, getSamplerParameteriv, GetSamplerParameteriv, (GLuint sampler, GLenum pname, GLint * params),              \
      (sampler, pname, params))                                                                                        \
    X(void, getIntegerv, GetIntegerv, (GLenum pname, GLint * data), (pname, data))                                     \
    X(void, getInteger64v, GetInteger64v, (GLenum pname, GLint64 * data), (pname, data))                               \
    X(void, getIntegeri_v, GetIntegeri_v, (GLenum target, GLuint index, GLint * data), (target, index, data))          \
    X(void, debugMessageCallbackARB, DebugMessageCallbackARB, (GLDEBUGPROCARB callback, const void* userParam),        \
      (callback, userParam))                                                                                           \
    X(void, debugMessageControl, DebugMessageControl,                                                                  \
      (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled),              \
      (source, type, severity, count, ids, enabled))                                                                   \
    X(void, debugMessageControlARB, DebugMessageControlARB,                                                            \
      (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled),              \
      (source, type, severity, count, ids, enabled))

struct GLEntryPoints
{
#define KAVEL_GL_STATE_ENTRY(result, entry, parameters, arguments) result(*entry) parameters = nullptr;
#define KAVEL_GL_PASS_THROUGH_ENTRY(result, wrapper, entry, parameters, arguments) result(*entry) parameters = nullptr;
    KAVEL_GL_STATE_ENTRY_POINTS(KAVEL_GL_STATE_ENTRY)
    KAVEL_GL_PASS_THROUGH_ENTRY_POINTS(KAVEL_GL_PASS_THROUGH_ENTRY)
#undef KAVEL_GL_STATE_ENTRY
#undef KAVEL_GL_PASS_THROUGH_ENTRY

    // Whether the context offers an OpenGL version or extension, by its
    // name ("GL_VERSION_3_3", "GL_ARB_debug_output").
    bool (*isSupported)(const char* name) = nullptr;

    // The window system's side of the context, filled by the code that makes
    // the context current (GLX on this platform).
    // Whether the window system offers an extension, by its name
    // ("GLX_EXT_swap_control").
    bool (*isWindowSystemSupported)(const char* name) = nullptr;
    // Sets the swap interval of the current drawable; answers whether the
    // window system took it.
    bool (*setSwapInterval)(int interval) = nullptr;
    // The swap interval of the current drawable.
    int (*getSwapInterval)() = nullptr;
    // The video memory of the current renderer in megabytes; false when the
    // window system cannot tell.
    bool (*getVideoMemoryMegabytes)(unsigned int* megabytes) = nullptr;
};

// Fills the OpenGL entry points and the support test from GLEW. Call it
// after glewInit has succeeded with a context current: the pointers GLEW
// holds do not depend on the context, the support answers do. The window
// system's entries are left as they are.
void fillGLEntryPointsFromGlew(GLEntryPoints& entries);
} // namespace graphics
