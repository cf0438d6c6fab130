#pragma once

#include <graphics/GraphicsContext.h>

namespace kavel
{
// What the rendering service gives its graphics context: the vertex
// attributes of every geometry at fixed locations, each with the value a
// geometry without it reads, the four colour outputs, and the common unit
// every shader source is compiled after.
graphics::ShaderInterface createRenderingShaderInterface();
} // namespace kavel
