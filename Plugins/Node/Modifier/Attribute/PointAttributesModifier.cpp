#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ClassRegistry.h>

#include <utility>

namespace kavel
{
PointAttributesVertexModifier::PointAttributesVertexModifier()
{
    const std::pair<qix::OwnedPointer<Function>*, const char*> functions[] = {{&opacity, opacityClassExpression},
                                                                              {&color, colorClassExpression},
                                                                              {&scale, scaleClassExpression},
                                                                              {&rotation, rotationClassExpression}};
    for (const auto& [function, classExpression] : functions)
        function->setClass(qix::findClass(classExpression));
    loadDeclaredDefault(getStaticClass(), "selector", selector);
    loadDeclaredDefault(getStaticClass(), "opacity", opacity);
    loadDeclaredDefault(getStaticClass(), "color", color);
    loadDeclaredDefault(getStaticClass(), "scale", scale);
    loadDeclaredDefault(getStaticClass(), "rotation", rotation);
}
} // namespace kavel
