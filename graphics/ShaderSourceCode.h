#pragma once

#include <graphics/GraphicsEnumerations.h>

#include <qix/values/StringObject.h>

namespace graphics
{
// Shader-dialect source text.
class ShaderSourceCode : public qix::SourceCode
{
public:
    ShaderSourceCode() = default;
    explicit ShaderSourceCode(const juce::String& text) : qix::SourceCode(text) {}

    QIX_CLASS(ShaderSourceCode, SourceCode)
};

// The bases of the shader stages of the shading blocks; their classes carry
// the stage's source as class attributes.

class VertexShader : public qix::Object
{
    QIX_CLASS(VertexShader, Object, .abstract = true)
};

// A geometry shader's class names the primitives it takes and makes in its
// attributes "inputGeometryType" and "outputGeometryType" (element names of
// GeometryType); a missing or unknown name reads as points, and is reported.
class GeometryShader : public qix::Object
{
public:
    // A GeometryType value.
    int32_t getInputGeometryType() const;
    int32_t getOutputGeometryType() const;

    QIX_CLASS(GeometryShader, Object, .abstract = true)
};

class FragmentShader : public qix::Object
{
public:
    // The fragment output that dual-source blending reads as its second
    // colour (location 0, index 1) in place of its place in the shader
    // interface's output table; none by default.
    virtual juce::String getSecondSourceOutputName() const { return {}; }

    QIX_CLASS(FragmentShader, Object, .abstract = true)
};
} // namespace graphics
