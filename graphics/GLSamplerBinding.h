#pragma once

#include <graphics/GLEntryPoints.h>

namespace qix
{
class Buffer;
}

namespace graphics
{
class GLFunctions;
class GLGraphicsContext;
class SamplerPixelBuffer;

// Gives a texture unit what a sampler uniform reads: the sampler's texture,
// bound to the target of its kind, and a sampler object with its sampling
// parameters (with mip-maps only when the texture has them; without
// anisotropy on one-dimensional targets). A sampler whose
// texture is gone binds texture 0. Answers the texture bound.
GLuint bindSampler(GLGraphicsContext& context, GLFunctions& functions, GLuint unit, SamplerPixelBuffer& sampler);

// The buffer-texture format a buffer sampler of the type reads the buffer's
// elements with: one to four 32-bit floats for a samplerBuffer, one 32-bit
// unsigned integer for a usamplerBuffer; 0 for any other pairing.
GLenum getBufferTextureFormat(const qix::Buffer& buffer, GLenum samplerType);

// Gives a texture unit what a buffer sampler reads: a buffer texture viewing
// the GPU copy of the buffer, uploaded again only when the buffer changed.
// None, a buffer of elements the sampler cannot read, or three-float elements
// where the context cannot view them, bind texture 0 (the latter two are
// reported once per context). Answers the texture bound.
GLuint bindBufferSampler(GLGraphicsContext& context, GLFunctions& functions, GLuint unit, GLenum samplerType,
                         qix::Buffer* buffer);
} // namespace graphics
