#include <KavelSDK/Animation/Animation.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>

namespace kavel
{
// --- animations --------------------------------------------------------------------------

qix::Object* Animation::getExposedObject() const
{
    return getTransport();
}

bool Animation::animates(const qix::Object* object, bool deep,
                         qix::VariableDependenciesDeclarator& /*declarator*/) const
{
    qix::ObjectSelection animated;
    getAnimatedElements(animated);
    if (!deep)
        return animated.contains(object);
    for (int i = 0; i < animated.size(); ++i)
        if (const qix::Object* element = animated.getElement(i); element != nullptr && element->isInside(object, false))
            return true;
    return false;
}

void Animation::collectDrivenAnimations(bool deep, qix::ObjectSelection& selection) const
{
    // Animations may drive each other's transports.
    if (collectingDriven)
        return;
    collectingDriven = true;
    qix::ObjectSelection animated;
    getAnimatedElements(animated);
    for (int i = 0; i < animated.size(); ++i)
    {
        const auto* transport = castTo<AnimationTransport>(animated.getElement(i));
        if (transport == nullptr)
            continue;
        for (qix::Object* o = transport->getOwner(); o != nullptr; o = o->getOwner())
        {
            auto* driven = castTo<Animation>(o);
            if (driven == nullptr || driven->getTransport() != transport)
                continue;
            selection.add(driven, false, true);
            if (deep)
                driven->collectDrivenAnimations(true, selection);
            break;
        }
    }
    collectingDriven = false;
}

Animation* Animation::getMainAnimation(const qix::Object* object)
{
    if (castTo<Element>(object) == nullptr)
        return nullptr;
    const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(object->getVariableByName("mainAnimation"));
    return pointer != nullptr ? castTo<Animation>(pointer->get()) : nullptr;
}

void Animation::accept(ElementVisitor& visitor)
{
    visitor.visitAnimation(*this);
}

bool Animation::onPreload()
{
    const AnimationPlayParameters* parameters = getPlayParameters();
    if (AnimationTransport* transport = getTransport();
        transport != nullptr && parameters != nullptr && parameters->resetAtPreload.getValue())
        transport->setState(AnimationState::ready, true);
    return true;
}

bool Animation::onActivate()
{
    AnimationTransport* transport = getTransport();
    if (AnimationPlayParameters* parameters = getPlayParameters())
        parameters->activate(transport);
    transportChangePending = transport != nullptr && transport->isPlaying();
    return true;
}

void Animation::onDeactivate()
{
    if (AnimationPlayParameters* parameters = getPlayParameters())
        parameters->deactivate(getTransport());
}

bool Animation::load(qix::ObjectImporter& importer)
{
    const bool loaded = Element::load(importer);
    transportChangePending = false;
    return loaded;
}

bool Animation::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents kept the play parameters on the animation itself.
    if (AnimationPlayParameters* parameters = getPlayParameters())
    {
        if (name == "resetAtDeactivation" || name == "resetAtPreload")
            return importer.importVariable(name, parameters->resetAtPreload);
        if (name == "deactivateAtEnd")
            return importer.importVariable(name, parameters->deactivateAtEnd);
        if (name == "launchMode")
            return importer.importVariable(name, parameters->launchMode);
    }
    return Element::loadVariable(importer, name);
}

void Animation::callStateHook(int64_t newState)
{
    switch (newState)
    {
        case AnimationState::ready: onReady(); break;
        case AnimationState::playing: onPlaying(); break;
        case AnimationState::paused: onPaused(); break;
        case AnimationState::finalized: onFinalized(); break;
        default: break;
    }
}

bool Animation::marksTransportChange(const qix::Object* variable, const qix::Object* origin) const
{
    const AnimationPlayParameters* parameters = getPlayParameters();
    return getVariableIndex(variable) >= getStaticClass()->getNumVariables() && !variable->isReadOnly()
           && castTo<qix::AsyncTrigger>(origin) == nullptr
           && (parameters == nullptr || origin != &parameters->getIntensityOn());
}

void Animation::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // The data service's copy of a document never plays.
    if (isRenderingServiceThread())
    {
        AnimationTransport* transport = getTransport();
        AnimationPlayParameters* parameters = getPlayParameters();
        if (transport != nullptr && origin == &transport->state)
        {
            const int64_t newState = transport->getState();
            if (parameters != nullptr)
                parameters->onTransportStateChanged(newState, findElementTreeAncestor(this));
            callStateHook(newState);
        }
        else if (parameters != nullptr
                 && (origin == &parameters->getIntensityOn() || origin == &parameters->launchMode))
        {
            if (isActive())
                parameters->applyIntensityLaunch(transport);
        }
        if (!transportChangePending && variable != nullptr && marksTransportChange(variable, origin))
            transportChangePending = true;
    }
    Element::variableChanged(variable, origin);
}

// --- animation banks ---------------------------------------------------------------------

uint32_t AnimationBank::getTypeColour() const
{
    return Animation::typeColour;
}

qix::Percentage* AnimationBank::getIntensityVariable() const
{
    for (qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* element = castTo<Element>(o))
            return element->getIntensityVariable();
    return nullptr;
}

bool AnimationBank::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    using Kind = qix::State::Kind;
    AnnotatedElement* element = nullptr;
    for (qix::Object* o = getOwner(); o != nullptr && element == nullptr; o = o->getOwner())
        element = castTo<AnnotatedElement>(o);
    const qix::StatePtr stored = name == "animations" ? importer.getCurrentState().findVariable(name) : nullptr;
    if (element == nullptr || stored == nullptr || stored->getKind() != Kind::Variables)
        return Bank::loadVariable(importer, name);

    const qix::Class* playerClass = StandalonePlayer::getStaticClass();
    qix::StatePtr kept = new qix::State();
    kept->setKind(Kind::Variables);
    bool changed = false;
    for (int i = 0; i < stored->getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = stored->getVariable(i);
        const qix::StatePtr pointed =
            entry != nullptr && entry->getKind() == Kind::OwnedPointer ? entry->getPointedState() : nullptr;
        const qix::Class* entryClass = pointed != nullptr ? pointed->getUpgradedClass() : nullptr;
        const bool isPlayer = entryClass != nullptr
                                  ? playerClass != nullptr && entryClass->inheritsFrom(playerClass)
                                  : pointed != nullptr && pointed->getClassExpression() != nullptr
                                        && pointed->getClassExpression()->toString() == "LocalFootageCue";
        if (!isPlayer)
        {
            kept->addUnnamedVariable(entry);
            continue;
        }
        changed = true;
        const AnnotatedElement::StoredPlayer outcome =
            element->adoptStoredPlayer(importer, entry, pointed, entryClass != nullptr ? entryClass : playerClass);
        const juce::String elementName = element->getFriendlyName();
        if (outcome == AnnotatedElement::StoredPlayer::transportHasOne)
            qix::getCurrentExecutionContext().warning("Multiple standalone players for " + elementName
                                                      + " used the first one loaded");
        else if (outcome == AnnotatedElement::StoredPlayer::noTransport)
            qix::getCurrentExecutionContext().warning("Could not find the target of a standalone player (" + elementName
                                                      + " doesn't need one), it will be removed");
    }
    if (!changed)
        return Bank::loadVariable(importer, name);
    qix::StatePtr holder = new qix::State();
    holder->setKind(Kind::Variables);
    holder->addVariable(name, kept);
    importer.pushState(holder);
    const bool ok = Bank::loadVariable(importer, name);
    importer.popState();
    return ok;
}
} // namespace kavel
