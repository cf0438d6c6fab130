#include <KavelSDK/Renderable/Renderable.h>

#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/State.h>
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

void Renderable::appendStoredSoundTracks(const qix::State& soundTracks, qix::State& renderables)
{
    if (soundTracks.getKind() != qix::State::Kind::Variables)
        return;
    for (int k = 0; k < soundTracks.getNumVariables(); ++k)
        if (soundTracks.getVariableState(k).getKind() == qix::State::Kind::OwnedPointer
            && soundTracks.getVariableState(k).getPointedState() != nullptr)
            renderables.addUnnamedVariable(soundTracks.getVariable(k));
}
} // namespace kavel
