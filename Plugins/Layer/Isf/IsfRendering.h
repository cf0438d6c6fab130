#pragma once

#include <graphics/ShaderSourceCode.h>

#include <qix/core/Class.h>

namespace kavel
{
// The vertex stage of one pass of an interactive shader.
class IsfVertexShader : public graphics::VertexShader
{
public:
    QIX_CLASS(IsfVertexShader, VertexShader, .abstract = false)
};

// The fragment stage of one pass of an interactive shader.
class IsfFragmentShader : public graphics::FragmentShader
{
public:
    QIX_CLASS(IsfFragmentShader, FragmentShader, .abstract = false)
};

// Renders the passes of a parsed interactive shader file.
class IsfRenderer : public qix::Object
{
public:
    QIX_CLASS(IsfRenderer, Object)
};
} // namespace kavel
