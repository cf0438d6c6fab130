#include <KavelSDK/Animation/TimelineAction.h>

#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Element/AnnotatedElement.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// What each content action sets its options to: none leaves an option off;
// the custom action leaves both as they are.
struct ContentPreset
{
    int64_t activation;
    int64_t transport;
};
constexpr int64_t off = -1;
constexpr ContentPreset contentPresets[] = {
    {ActivationAction::preload, TransportAction::rewind},         // preload
    {ActivationAction::activate, TransportAction::rewindAndPlay}, // launch
    {off, TransportAction::pause},                                // pause
    {off, TransportAction::play},                                 // play
    {ActivationAction::deactivate, off},                          // stop
    {ActivationAction::unload, off},                              // unload
};

void setOption(qix::ObjectOption& option, int64_t value)
{
    option.setEnabled(value != off, true);
    if (value == off)
        return;
    if (auto* held = dynamic_cast<qix::Enumeration*>(option.getValue()))
        held->setValue(value);
}
} // namespace

void applyTransportAction(int64_t action, AnimationTransport& transport)
{
    switch (action)
    {
        case TransportAction::rewind: transport.setState(AnimationState::ready, true); break;
        case TransportAction::rewindAndPlay:
            transport.setState(AnimationState::ready, true);
            transport.setState(AnimationState::playing, true);
            break;
        case TransportAction::play: transport.setState(AnimationState::playing, true); break;
        case TransportAction::pause: transport.setState(AnimationState::paused, true); break;
        case TransportAction::finalize: transport.setState(AnimationState::finalized, true); break;
        case TransportAction::previous: transport.previous.trigger(); break;
        case TransportAction::next: transport.next.trigger(); break;
        default: break;
    }
}

// --- GotoTimelineAction ------------------------------------------------------------------------

GotoTimelineAction::GotoTimelineAction()
{
    // A new goto jumps to the start of the timeline.
    position.set(new TimeTimelinePosition(), false);
}

void GotoTimelineAction::execute(TimeMarkerVector& /*markers*/, TimeMarker& /*marker*/, CueTransport& transport)
{
    const TimelinePosition* target = position.get();
    if (target == nullptr)
        return;
    Cue* other = cue.get();
    CueTransport& moved = other != nullptr ? other->transport : transport;
    const double t = target->getTime(moved);
    const qix::ScopedVolatileTransaction volatileEdit(&moved);
    moved.position.setNumericValue(t);
}

// --- FinalizeTimelineAction --------------------------------------------------------------------

void FinalizeTimelineAction::execute(TimeMarkerVector& markers, TimeMarker& /*marker*/, CueTransport& transport)
{
    transport.setState(AnimationState::finalized, true);
    // Climb to the nearest annotated element that holds the timeline, or to
    // the top of the chain when there is none.
    Element* element = selfOrEnclosingElement(&markers);
    if (element == nullptr)
        return;
    while (dynamic_cast<AnnotatedElement*>(element) == nullptr && element->getOwner() != nullptr)
    {
        Element* above = selfOrEnclosingElement(element->getOwner());
        if (above == element)
            break;
        if (above == nullptr)
            return;
        element = above;
    }
    const qix::ScopedVolatileTransaction volatileEdit(element);
    element->activation.setValue(qix::ActivationState::inactive);
    if (unload.getValue())
        element->loading.setValue(qix::ActivationState::inactive);
}

// --- CueTimelineAction -------------------------------------------------------------------------

void CueTimelineAction::execute(TimeMarkerVector& /*markers*/, TimeMarker& /*marker*/, CueTransport& /*given*/)
{
    Cue* target = cue.get();
    if (target == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&target->transport);
    applyTransportAction(transport.getValue(), target->transport);
}

// --- ContentTimelineAction ---------------------------------------------------------------------

ContentTimelineAction::ContentTimelineAction()
{
    setOption(activation, ActivationAction::activate);
    setOption(transport, TransportAction::rewindAndPlay);
}

void ContentTimelineAction::execute(TimeMarkerVector& /*markers*/, TimeMarker& /*marker*/, CueTransport& /*given*/)
{
    Renderable* target = content.get();
    if (target == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(target);
    if (const auto* wanted = activation.getValue(); wanted != nullptr && activation.isEnabled())
        switch (wanted->getValue())
        {
            case ActivationAction::preload: target->loading.setValue(qix::ActivationState::active); break;
            case ActivationAction::activate: target->activation.setValue(qix::ActivationState::active); break;
            case ActivationAction::deactivate: target->activation.setValue(qix::ActivationState::inactive); break;
            case ActivationAction::unload: target->loading.setValue(qix::ActivationState::inactive); break;
            default: break;
        }
    if (const auto* wanted = transport.getValue(); wanted != nullptr && transport.isEnabled())
        if (auto* played = dynamic_cast<AnimationTransport*>(target->findTransport()))
            applyTransportAction(wanted->getValue(), *played);
}

void ContentTimelineAction::applyPreset(int64_t preset)
{
    if (preset < 0 || preset >= static_cast<int64_t>(std::size(contentPresets)))
        return;
    const qix::ScopedAssignment assigning(*this);
    setOption(activation, contentPresets[preset].activation);
    setOption(transport, contentPresets[preset].transport);
}

void ContentTimelineAction::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &action && !hasFlag(BeingAssigned))
        applyPreset(action.getValue());
    TimelineAction::variableChanged(variable, origin);
}

bool ContentTimelineAction::declareVariableDependencies(const qix::Object* variable,
                                                        qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &activation || variable == &transport)
    {
        declarator.declare(const_cast<ContentAction*>(&action));
        if (action.getValue() != ContentAction::custom)
            return false;
    }
    return TimelineAction::declareVariableDependencies(variable, declarator);
}
} // namespace kavel
