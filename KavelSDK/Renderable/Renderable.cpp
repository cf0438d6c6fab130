#include <KavelSDK/Renderable/Renderable.h>

#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
namespace
{
qix::ObjectOwnedPointer* findGenerator(const Renderable& renderable)
{
    return dynamic_cast<qix::ObjectOwnedPointer*>(renderable.getVariableByName("generator"));
}
} // namespace

void Renderable::executePrePass(const glm::mat4& initialMatrix)
{
    RenderablePrePassElementVisitor visitor(initialMatrix);
    accept(visitor);
}

juce::String Renderable::getDefaultFriendlyName() const
{
    if (const qix::ObjectOwnedPointer* generator = findGenerator(*this))
        if (const auto* element = castTo<AnnotatedElement>(generator->get()))
            return element->getFriendlyName();
    return AnnotatedElement::getDefaultFriendlyName();
}

void Renderable::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    if (qix::ObjectOwnedPointer* generator = findGenerator(*this))
        declarator.declare(generator);
    AnnotatedElement::declareFriendlyNameDependencies(declarator);
}
} // namespace kavel
