#include <Plugins/Layer/RayTraced/ShaderRayTracedRenderable.h>

namespace kavel
{
juce::String ShaderRayTracedRenderable::getDefaultImage()
{
    const juce::String literal(defaultImageLiteral);
    return literal.substring(1, literal.length() - 1);
}

ShaderRayTracedRenderable::ShaderRayTracedRenderable()
{
    texture.sourceCode.setValue(getDefaultImage(), false);
}

qix::Object* ShaderRayTracedRenderable::getVariable(int index) const
{
    if (qix::Object* variable = ShaderElement::getVariable(index))
        return variable;
    return index >= 0 && index == findVariableIndex("image")
               ? const_cast<graphics::ShaderSourceCode*>(&texture.sourceCode)
               : nullptr;
}

RayTracedTexture* ShaderRayTracedRenderable::getRayTracedTexture(GraphicsRenderer& /*renderer*/)
{
    return &texture;
}

void ShaderRayTracedRenderable::getDepthState(bool& test, bool& write) const
{
    test = depthTest.getValue();
    write = depthWrite.getValue();
}
} // namespace kavel
