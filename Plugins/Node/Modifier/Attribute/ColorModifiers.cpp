#include <Plugins/Node/Modifier/Attribute/ColorModifiers.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
ColorizeFunctionVertexModifier::ColorizeFunctionVertexModifier()
{
    gradient.setClass(qix::findClass(gradientClassExpression));
    loadDeclaredDefault(getStaticClass(), "mask", mask);
    loadDeclaredDefault(getStaticClass(), "gradient", gradient);
}

OpacityVertexModifier::OpacityVertexModifier()
{
    loadDeclaredDefault(getStaticClass(), "opacity", opacity);
}

bool ColorizeFunctionNodeModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "function")
        if (qix::Object* gradient = getVariableByName("gradient"))
            return importer.importVariable(name, *gradient);
    return ShaderVertexNodeModifier::loadVariable(importer, name);
}

VertexModifier* ColorizeFunctionNodeModifier::getVertexModifier(Geometry& geometry)
{
    auto* hosted = dynamic_cast<ColorizeFunctionVertexModifier*>(getShader());
    if (hosted == nullptr)
        return nullptr;
    VertexMask* mask = hosted->mask.get();
    if (mask == nullptr || !mask->checkGeometry(geometry))
        return nullptr;
    return ShaderVertexNodeModifier::getVertexModifier(geometry);
}
} // namespace kavel
