#include <KavelSDK/Animation/Animation.h>

#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Project/Setup.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

#include <functional>

namespace kavel
{
bool Cue::hasFiniteLength(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::Seconds*>(&transport.length));
    const double length = transport.length.getValue();
    return length != 0.0 && length != CueTransport::endless;
}

void Cue::exportToTimeline(TimelineCue& timeline) const
{
    qix::ObjectSelection animated;
    getAnimatedElements(animated);
    for (int i = 0; i < animated.size(); ++i)
    {
        qix::Object* object = animated.getElement(i);
        const qix::Object* function = object != nullptr ? getAnimationFunction(object) : nullptr;
        if (function == nullptr)
            continue;
        if (auto* copy = castTo<Function>(function->clone()))
            timeline.getOrCreateParameterTrack(object, copy);
    }
}

void Cue::accept(ElementVisitor& visitor)
{
    visitor.visitCue(*this);
}

void Cue::applyPendingTransport()
{
    if (!isTransportChangePending() || applyingPending)
        return;
    applyingPending = true;
    applyTransport(transport.getState(), transport.position.getValue(), getCurrentFrameNumber());
    setTransportChangePending(false);
    applyingPending = false;
}

void Cue::advanceTransport()
{
    if (transport.getLookAhead() == nullptr)
        transport.installLookAhead(&masterLookAhead);
    applyPendingTransport();
    if (!transport.isPlaying())
        return;
    const int frameNumber = getCurrentFrameNumber();
    if (transport.getLastDrivenFrame() >= frameNumber)
        return;
    const FrameInformation* frame = getFrameInformation();
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.installLookAhead(&masterLookAhead);
    // The markers of the step, when the cue has a list of them.
    auto* markers = castTo<TimeMarkerVector>(findVariableOfClass(TimeMarkerVector::getStaticClass()));
    if (transport.advanceAlong(parameters, frame != nullptr ? frame->deltaTime.getValue() : 0.0, markers))
        transport.setState(AnimationState::finalized, true);
}

void Cue::followSetupTimeBase()
{
    if (getClass()->getBooleanAttribute("cueWithCustomTimeBase", false))
        return;
    if (setup.get() == nullptr)
        setup.set(findSetup(this), false);
    const qix::Object* found = setup.get();
    const qix::Object* setupParameters = found != nullptr ? found->getVariableByName("parameters") : nullptr;
    const qix::Object* timeBase = setupParameters != nullptr ? setupParameters->getVariableByName("timeBase") : nullptr;
    if (timeBase == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&transport.timeBase);
    timeBase->assignTo(transport.timeBase);
}

void Cue::update(const FrameInformation& frame)
{
    Animation::update(frame);
    advanceTransport();
    followSetupTimeBase();
}

bool Cue::onPreload()
{
    parameters.targetLength.setValue(transport.length.getValue(), true);
    {
        const qix::ScopedVolatileTransaction volatileEdit(&masterLookAhead);
        masterLookAhead.transport.set(&transport, true);
        masterLookAhead.parameters.set(&parameters, true);
    }
    return Animation::onPreload();
}

void Cue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &transport.length)
        parameters.targetLength.setValue(transport.length.getValue(), true);
    Animation::variableChanged(variable, origin);
}

qix::Object* Cue::getVariableByName(const juce::String& name) const
{
    if (name == "speed")
        return const_cast<qix::Real*>(&parameters.speed);
    if (name == "looping")
        return const_cast<qix::Boolean*>(&parameters.looping);
    return Animation::getVariableByName(name);
}

bool Cue::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents kept the position and the length on the cue, in either
    // order: a stored position is no user's move to clamp.
    if (name == "position" || name == "length")
    {
        const qix::ScopedAssignment loading(transport);
        return importer.importVariable(name, name == "position" ? transport.position : transport.length);
    }
    if (name == "transport")
        if (const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            stored != nullptr && stored->getKind() == qix::State::Kind::Variables
            && (stored->findVariable("speed") != nullptr || stored->findVariable("looping") != nullptr))
        {
            // Older documents kept the speed and the looping in the transport.
            {
                const qix::ObjectImporter::VariableScope inTransport(importer, name);
                if (stored->findVariable("speed") != nullptr)
                    importer.importVariable("speed", parameters.speed);
                if (stored->findVariable("looping") != nullptr)
                    importer.importVariable("looping", parameters.looping);
            }
            const qix::StatePtr trimmed(new qix::State(*stored));
            trimmed->removeVariable("speed");
            trimmed->removeVariable("looping");
            importer.pushState(trimmed);
            const bool loaded = importer.importObject(transport);
            importer.popState();
            return loaded;
        }
    return Animation::loadVariable(importer, name);
}

template <typename Visit>
void CompositeCue::forEachRunningChild(bool lastFirst, Visit visit) const
{
    const int n = cues.size();
    for (int k = 0; k < n; ++k)
        if (Cue* child = cues.getElement(lastFirst ? n - 1 - k : k);
            child != nullptr && child->activation.getValue() != qix::ActivationState::inactive)
            if (!visit(*child))
                return;
}

void CompositeCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    for (int k = 0; k < cues.size(); ++k)
        if (const Cue* child = cues.getElement(k))
            child->getAnimatedElements(selection);
}

bool CompositeCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedVector<Cue>*>(&cues));
    for (int k = 0; k < cues.size(); ++k)
        if (const Cue* child = cues.getElement(k); child != nullptr && child->animates(object, deep, declarator))
            return true;
    return false;
}

void CompositeCue::setChildrenState(int64_t newState, bool lastFirst)
{
    forEachRunningChild(lastFirst, [newState](Cue& child) {
        child.transport.setState(newState, true);
        return true;
    });
}

void CompositeCue::resetCues()
{
    setChildrenState(AnimationState::ready, true);
}

void CompositeCue::playCues()
{
    setChildrenState(AnimationState::playing, false);
}

void CompositeCue::pauseCues()
{
    setChildrenState(AnimationState::paused, false);
}

void CompositeCue::finalizeCues()
{
    setChildrenState(AnimationState::finalized, false);
}

bool CompositeCue::hasRunningChild(const std::function<bool(const Cue&)>& matches) const
{
    bool found = false;
    forEachRunningChild(false, [&found, &matches](Cue& child) { return !(found = matches(child)); });
    return found;
}

bool CompositeCue::hasActiveCue() const
{
    return hasRunningChild([](const Cue&) { return true; });
}

bool CompositeCue::hasPlayingCue() const
{
    return hasRunningChild([](const Cue& child) { return child.transport.isPlaying(); });
}

bool CompositeCue::hasUnfinishedCue() const
{
    return hasRunningChild([](const Cue& child) { return child.transport.getState() != AnimationState::finalized; });
}
} // namespace kavel
