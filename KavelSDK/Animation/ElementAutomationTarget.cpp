#include <KavelSDK/Animation/ElementAutomationTarget.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Tool/SharedElement.h>

namespace kavel
{
void ElementAutomationTarget::resolve()
{
    qix::Object* held = target.get();
    if (auto* e = castTo<Element>(held))
    {
        element.set(e, true);
        loading.set(&e->loading, true);
        activation.set(&e->activation, true);
        intensity.set(e->getIntensityVariable(), true);
        transport.set(castTo<CueTransport>(e->findTransport()), true);
        return;
    }
    loading.set(nullptr, true);
    activation.set(nullptr, true);
    intensity.set(nullptr, true);
    auto* bare = castTo<CueTransport>(held);
    transport.set(bare, true);
    element.set(bare != nullptr ? findTransportElement(bare) : nullptr, true);
}

Element* ElementAutomationTarget::findTransportElement(const CueTransport* bare)
{
    if (bare == nullptr)
        return nullptr;
    Element* e = selfOrEnclosingElement(bare->getOwner());
    if (e == nullptr)
        return nullptr;
    if (e->getOwner() == nullptr)
        return e;
    Element* parent = selfOrEnclosingElement(e->getOwner());
    if (parent == nullptr)
        return e;
    // A generator is part of the layer or node that shows it, and what a
    // shared element holds is the shared element.
    if (castTo<SharedElement>(parent) != nullptr
        || (castTo<LayerGenerator>(e) != nullptr && castTo<Layer>(parent) != nullptr)
        || (castTo<NodeGenerator>(e) != nullptr && castTo<Node>(parent) != nullptr))
        return parent;
    return e;
}

juce::String ElementAutomationTarget::getLabel() const
{
    const Element* e = element.get();
    const CueTransport* t = transport.get();
    if (e != nullptr)
    {
        if (t != nullptr)
            if (const juce::String name = t->getFriendlyName(); name != "Transport")
                return e->getFriendlyName() + " " + name;
        return e->getFriendlyName();
    }
    return t != nullptr ? t->getFriendlyName() : juce::String();
}

void ElementAutomationTarget::collectAnimatedVariables(bool withActivation, bool withIntensity, bool withTransport,
                                                       qix::ObjectSelection& selection) const
{
    if (withActivation && activation.get() != nullptr)
        selection.add(activation.get(), true, true);
    if (withIntensity && intensity.get() != nullptr)
        selection.add(intensity.get(), true, true);
    if (withTransport && transport.get() != nullptr)
        selection.add(transport.get(), true, true);
}

void ElementAutomationTarget::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &target)
        resolve();
    Object::variableChanged(variable, origin);
}

void ElementAutomationTarget::attachVariables()
{
    Object::attachVariables();
    resolve();
}
} // namespace kavel
