#include <KavelSDK/Animation/AnimationPlayParameters.h>

#include <KavelSDK/Animation/Animation.h>

#include <qix/state/TransactionBuilder.h>

namespace kavel
{
AnimationPlayParameters::AnimationPlayParameters()
{
    intensityOn.setOwner(this);
}

AnimationPlayParameters::~AnimationPlayParameters()
{
    unobserveAll();
}

void AnimationPlayParameters::activate(AnimationTransport* transport)
{
    if (transport != nullptr && launchMode.getValue() == AnimationLaunchMode::restartWithActivation)
    {
        transport->setState(AnimationState::ready, true);
        transport->setState(AnimationState::playing, true);
    }
    qix::Percentage* intensity = nullptr;
    for (Element* e = selfOrEnclosingElement(getOwner()); e != nullptr && intensity == nullptr;
         e = selfOrEnclosingElement(e->getOwner()))
        intensity = e->getIntensityVariable();
    follow(intensity);
    updateIntensityOn(false);
    applyIntensityLaunch(transport);
    activated = true;
}

void AnimationPlayParameters::deactivate(AnimationTransport* transport)
{
    if (transport != nullptr && resetAtPreload.getValue()
        && launchMode.getValue() == AnimationLaunchMode::restartWithActivation)
        transport->setState(AnimationState::ready, true);
    follow(nullptr);
    activated = false;
}

void AnimationPlayParameters::follow(qix::Percentage* intensity)
{
    if (qix::Percentage* followed = followedIntensity.get(); followed != nullptr && followed != intensity)
        unobserve(followed);
    followedIntensity.set(intensity, true);
    if (intensity != nullptr)
        observe(intensity, false);
}

void AnimationPlayParameters::updateIntensityOn(bool notify)
{
    const qix::Percentage* intensity = followedIntensity.get();
    intensityOn.setValue(intensity != nullptr && intensity->getValue() >= intensityThreshold, notify);
}

void AnimationPlayParameters::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (observed != nullptr && observed == followedIntensity.get())
        updateIntensityOn(true);
}

void AnimationPlayParameters::applyIntensityLaunch(AnimationTransport* transport)
{
    const int64_t mode = launchMode.getValue();
    if (transport == nullptr
        || (mode != AnimationLaunchMode::restartWithIntensity && mode != AnimationLaunchMode::playWithIntensity))
        return;
    const qix::ScopedVolatileTransaction volatileEdit(transport);
    if (intensityOn.getValue())
    {
        if (mode == AnimationLaunchMode::restartWithIntensity)
            transport->setState(AnimationState::ready, true);
        transport->setState(AnimationState::playing, true);
        return;
    }
    transport->setState(AnimationState::paused, true);
    if (resetAtPreload.getValue() && mode == AnimationLaunchMode::restartWithIntensity)
        transport->setState(AnimationState::ready, true);
}

void AnimationPlayParameters::onTransportStateChanged(int64_t newState, Element* element)
{
    if (newState != AnimationState::finalized || !deactivateAtEnd.getValue() || element == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(element);
    element->setActivation(qix::ActivationState::inactive);
}

bool AnimationPlayParameters::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &launchMode || variable == &deactivateAtEnd || variable == &resetAtPreload)
    {
        // A nested animation follows the animation it sits in.
        const auto* animation = static_cast<const Animation*>(findParentOfClass(Animation::getStaticClass()));
        if (animation != nullptr && animation->findParentOfClass(Animation::getStaticClass()) != nullptr)
            return false;
        if (variable == &deactivateAtEnd)
            if (const Element* shown = Element::findElementTreeAncestor(this);
                shown != nullptr && !shown->hasIndependentActivation())
                return false;
    }
    return Object::isVariableVisible(variable);
}
} // namespace kavel
