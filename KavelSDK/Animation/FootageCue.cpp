#include <KavelSDK/Animation/FootageCue.h>

#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace kavel
{
double FootageCueTransportLookAhead::predictPosition(double dt) const
{
    if (footage == nullptr || length == nullptr)
        return 0.0;
    const double before = footage->activation.getPreloadWindow();
    const double span = length->getValue() - before - footage->activation.getUnloadWindow();
    const double source = DecoratorCueTransportLookAhead::predictPosition(dt);
    return footage->position.compute(clampToSpan(source - before, span), span);
}

double FootageCueTransportLookAhead::getSpeed() const
{
    double factor = 1.0;
    if (footage != nullptr && position != nullptr && length != nullptr)
        factor = footage->position.getSpeedFactor(position->getValue(), length->getValue());
    return DecoratorCueTransportLookAhead::getSpeed() * factor;
}

FootageCue::FootageCue()
{
    lookAhead.follow(&footage, &transport.position, &transport.length);
}

void FootageCue::refreshTarget()
{
    // Following the target is the cue's own edit: no undo step.
    const qix::ScopedVolatileTransaction volatileEdit(this);
    target.resolve();
    footage.position.targetTransport.set(target.transport.get(), true);
}

void FootageCue::applyTransport(int64_t state, double position, int frameNumber)
{
    lookAhead.sourceLookAhead.set(transport.getLookAhead(), true);
    const double before = footage.activation.getPreloadWindow();
    const double after = footage.activation.getUnloadWindow();
    footage.apply(position - before, transport.length.getValue() - before - after, state, &lookAhead, target,
                  frameNumber);
}

void FootageCue::exportToTimeline(TimelineCue& timeline) const
{
    Element* element = target.element.get();
    if (element == nullptr)
        return;
    ElementTrack* track = timeline.elementTracks.find(element);
    qix::Ref<ElementTrack> made;
    if (track == nullptr)
    {
        made = new ElementTrack();
        track = made.get();
    }
    const qix::Ref<ElementTrackBlock> block(new ElementTrackBlock());
    block->setPositionAndLength(footage.activation.getPreloadWindow(), transport.length.getValue());
    footage.copyTo(block->footage);
    track->blocks.append(block.get(), true);
    if (made)
        timeline.elementTracks.set(element, track, true);
}

bool FootageCue::hasEditableLength(qix::VariableDependenciesDeclarator& declarator) const
{
    const FootagePosition& played = footage.position;
    declarator.declare(const_cast<qix::Boolean*>(&played.looping));
    declarator.declare(const_cast<qix::Boolean*>(&played.automateTransport));
    declarator.declare(const_cast<qix::Real*>(&played.speed));
    declarator.declare(const_cast<qix::Seconds*>(&played.targetLength));
    declarator.declare(played.out.getValue());
    declarator.declare(const_cast<qix::Seconds*>(&transport.length));
    return target.transport.get() == nullptr || played.isLengthFree();
}

void FootageCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    target.collectAnimatedVariables(footage.activation.automateActivation.getValue(),
                                    footage.intensity.automateIntensity.getValue(),
                                    footage.position.automateTransport.getValue(), selection);
}

bool FootageCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&target.target));
    const qix::Object* automated = target.target.get();
    if (!deep)
        return automated == object;
    return automated != nullptr && automated->isInside(object, false);
}

void FootageCue::update(const FrameInformation& frame)
{
    refreshTarget();
    Cue::update(frame);
}

bool FootageCue::onPreload()
{
    refreshTarget();
    return Cue::onPreload();
}

bool FootageCue::checkValidity(qix::SuccessStatus& result)
{
    if (target.target.get() == nullptr)
    {
        result.setError("Missing target");
        return false;
    }
    return Cue::checkValidity(result);
}

juce::String FootageCue::getActionLabel() const
{
    const FootageActivation& edges = footage.activation;
    if (!edges.automateActivation.getValue())
        return "Play";
    const bool preloads = edges.preload.isEnabled();
    const bool unloads = edges.unload.isEnabled();
    const bool activates = edges.activate.getValue();
    const bool deactivates = edges.deactivate.getValue();
    const double total = transport.length.getValue();
    if (total == 0.0)
    {
        if (preloads && !activates && !deactivates && !unloads)
            return "Preload";
        if (!preloads && activates && !deactivates && !unloads)
            return "Activate";
        if (!preloads && !activates && deactivates && !unloads)
            return "Deactivate";
        if (!preloads && !activates && !deactivates && unloads)
            return "Unload";
        return "Play";
    }
    if (preloads && activates && !deactivates && !unloads && total == edges.preload.getValue()->getValue())
        return "Preload and Activate";
    if (!preloads && !activates && deactivates && unloads && total == edges.unload.getValue()->getValue())
        return "Deactivate and Unload";
    return "Play";
}

juce::String FootageCue::getDefaultFriendlyName() const
{
    if (target.target.get() == nullptr)
        return Cue::getDefaultFriendlyName();
    return getActionLabel() + " " + target.getLabel();
}

void FootageCue::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    const FootageActivation& edges = footage.activation;
    declarator.declare(const_cast<qix::Boolean*>(&edges.automateActivation));
    declarator.declare(const_cast<qix::Boolean*>(&edges.preload.enabled));
    declarator.declare(const_cast<qix::Boolean*>(&edges.unload.enabled));
    declarator.declare(const_cast<qix::Boolean*>(&edges.activate));
    declarator.declare(const_cast<qix::Boolean*>(&edges.deactivate));
    // The label compares the length with the windows.
    declarator.declare(const_cast<qix::Seconds*>(&transport.length));
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&target.target));
    if (const Element* automated = target.element.get())
        automated->declareFriendlyNameDependencies(declarator);
    Cue::declareFriendlyNameDependencies(declarator);
}

void FootageCue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    const FootagePosition& played = footage.position;
    if (!hasFlag(BeingAssigned) && target.transport.get() != nullptr && played.automateTransport.getValue()
        && !played.looping.getValue()
        && (variable == &target
            || (origin != nullptr
                && (origin->isInside(&played, false) || origin->isInside(&footage.activation, false)))))
    {
        // The cue is as long as its content and its windows.
        const qix::ScopedAssignment assigning(*this);
        const double content =
            played.getNaturalLength() + footage.activation.getPreloadWindow() + footage.activation.getUnloadWindow();
        transport.length.setValue(std::max(content, 0.0), true);
    }
    Cue::variableChanged(variable, origin);
}

bool FootageCue::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &parameters)
        return false;
    return Cue::isVariableVisible(variable);
}
} // namespace kavel
