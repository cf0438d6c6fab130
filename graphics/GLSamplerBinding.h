#pragma once

#include <graphics/GLEntryPoints.h>

namespace graphics
{
class GLFunctions;
class GLGraphicsContext;
class SamplerPixelBuffer;

// Gives a texture unit what a sampler uniform reads: the sampler's texture,
// bound to the target of its kind, and a sampler object with its sampling
// parameters (with mip-maps only when the texture has them). A sampler whose
// texture is gone binds texture 0. Answers the texture bound.
GLuint bindSampler(GLGraphicsContext& context, GLFunctions& functions, GLuint unit, SamplerPixelBuffer& sampler);
} // namespace graphics
