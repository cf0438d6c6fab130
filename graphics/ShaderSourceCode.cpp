#include <graphics/ShaderSourceCode.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

namespace graphics
{
namespace
{
int32_t readGeometryType(const qix::Object& shader, const char* attributeName)
{
    GeometryType type;
    const qix::Class* c = shader.getClass();
    const juce::String text = c != nullptr ? c->getTextAttribute(attributeName) : juce::String();
    type.loadFromState(qix::getCurrentExecutionContext(), qix::State(text));
    return static_cast<int32_t>(type.getValue());
}
} // namespace

int32_t GeometryShader::getInputGeometryType() const
{
    return readGeometryType(*this, "inputGeometryType");
}

int32_t GeometryShader::getOutputGeometryType() const
{
    return readGeometryType(*this, "outputGeometryType");
}
} // namespace graphics
