#include <graphics/GraphicsConfiguration.h>

#include <qix/ClassRegistry.h>
#include <qix/VariableDependencies.h>

namespace graphics
{
GraphicsContextConfiguration::GraphicsContextConfiguration() = default;

GraphicsDeviceParameters::GraphicsDeviceParameters() = default;

GraphicsWindowConfiguration::GraphicsWindowConfiguration() = default;

bool GraphicsWindowConfiguration::declareVariableDependencies(const qix::Object* variable,
                                                              qix::VariableDependenciesDeclarator& declarator) const
{
    if (const qix::Class* generalClass = qix::findClass("EngineGeneralConfiguration"))
    {
        const qix::Object* general = findAncestorVariable("general", generalClass);
        const auto* automatic =
            general != nullptr ? qix::Object::castTo<qix::Boolean>(general->getVariableByName("autoWindowGlobalBounds"))
                               : nullptr;
        if (automatic != nullptr)
        {
            declarator.declare(const_cast<qix::Boolean*>(automatic));
            if (variable == &bounds)
                return !automatic->getValue();
        }
    }
    return qix::NameableObject::declareVariableDependencies(variable, declarator);
}
} // namespace graphics
