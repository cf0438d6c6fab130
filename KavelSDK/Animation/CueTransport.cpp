#include <KavelSDK/Animation/CueTransport.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransportSeekMessage.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Program/KavelProgram.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace kavel
{
namespace
{
// lo when x < lo, else the smaller of x and hi: lo wins when lo > hi.
double clampLowFirst(double x, double lo, double hi)
{
    return x < lo ? lo : std::min(x, hi);
}
} // namespace

CuePlayParameters* CueTransport::getCuePlayParameters() const
{
    if (const auto* cue = dynamic_cast<const Cue*>(getOwner()))
        return dynamic_cast<CuePlayParameters*>(cue->getPlayParameters());
    return nullptr;
}

void CueTransport::setState(int64_t newState, bool fireTrigger)
{
    if (newState != state.getValue() && !hasFlag(BeingAssigned))
    {
        const qix::ScopedAssignment entering(*this);
        onStateEntered(newState);
    }
    AnimationTransport::setState(newState, fireTrigger);
}

void CueTransport::onStateEntered(int64_t enteredState)
{
    if (enteredState != AnimationState::ready && enteredState != AnimationState::finalized)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&position);
    double start = 0.0;
    double end = 0.0;
    getPlayRange(start, end);
    position.setNumericValue(enteredState == AnimationState::ready ? start : end);
}

void CueTransport::getPlayRange(double& start, double& end) const
{
    if (const CuePlayParameters* parameters = getCuePlayParameters())
    {
        const bool backwards = parameters->getSignedSpeed() < 0.0;
        start = backwards ? parameters->getOut() : parameters->getIn();
        end = backwards ? parameters->getIn() : parameters->getOut();
        return;
    }
    start = 0.0;
    end = length.getValue();
}

void CueTransport::seek(double x)
{
    {
        const qix::ScopedAssignment seeking(*this);
        position.setNumericValue(clampLowFirst(x, 0.0, length.getValue()));
    }
    // A seek on the user interface reaches the copy that plays.
    const qix::Service* service = qix::getCurrentService();
    if (service == nullptr || service->getName() != "userinterface")
        return;
    auto* program = dynamic_cast<KavelProgram*>(qix::getProgram());
    qix::Service* rendering = program != nullptr ? program->renderingService.get() : nullptr;
    if (rendering == nullptr)
        return;
    const CueTransportSeekMessage message(this, position.getValue());
    rendering->processMessages({message.exportToState(false)}, nullptr);
}

TimeMarkerVector* CueTransport::getTimeMarkers() const
{
    const auto* timeline = dynamic_cast<const TimelineCue*>(getOwner());
    return timeline != nullptr ? castTo<TimeMarkerVector>(timeline->getVariableByName("timeMarkers")) : nullptr;
}

bool CueTransport::advanceAlong(CuePlayParameters& parameters, double dt, TimeMarkerVector* markers)
{
    const double speed = parameters.getSignedSpeed();
    bool ended = false;
    double p =
        clampLowFirst(parameters.advance(position.getValue(), dt, ended), parameters.getIn(), parameters.getOut());
    if (markers == nullptr || !markers->processCrossedMarkers(*this, speed, parameters.looping.getValue(), p))
    {
        // An advance is no user's move: landing on the end of the range
        // finalizes only when the parameters say it ended there (a looping
        // transport goes on).
        const qix::ScopedAssignment advancing(*this);
        position.setNumericValue(p);
    }
    return ended || (position.getValue() == 0.0 && length.getValue() == 0.0);
}

CueTransportLookAhead* CueTransport::getLookAhead() const
{
    return static_cast<CueTransportLookAhead*>(lookAhead.get());
}

void CueTransport::installLookAhead(CueTransportLookAhead* newLookAhead)
{
    lookAhead.set(newLookAhead, true);
}

void CueTransport::drive(int64_t newState, double newPosition, CueTransportLookAhead* newLookAhead, int frameNumber)
{
    {
        const qix::ScopedAssignment driving(*this);
        setState(newState, false);
        position.setNumericValue(newPosition);
        lookAhead.set(newLookAhead, true);
        lastDrivenFrame = frameNumber;
    }
    // A cue placed from outside applies itself at once.
    if (auto* cue = dynamic_cast<Cue*>(getOwner()); cue != nullptr && cue->isActivationOn())
        cue->applyPendingTransport();
}

double CueTransport::getProgress() const
{
    const int64_t current = state.getValue();
    if (current == AnimationState::finalized)
        return 1.0;
    if (current == AnimationState::ready)
        return 0.0;
    const double total = length.getValue();
    if (total == 0.0)
        return 0.0;
    return clampLowFirst(position.getValue(), 0.0, total) / total;
}

bool CueTransport::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const qix::Real*>(&target) != nullptr || AnimationTransport::canAssignTo(target);
}

void CueTransport::assignTo(qix::Object& target) const
{
    if (auto* real = dynamic_cast<qix::Real*>(&target))
        real->setValue(position.getValue(), true);
    else
        AnimationTransport::assignTo(target);
}

void CueTransport::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &state && isRenderingServiceThread())
        onStateEntered(state.getValue());
    if (!hasFlag(BeingAssigned) && variable == &position)
    {
        // A user or a link moved the position.
        seek(position.getValue());
        double start = 0.0;
        double end = 0.0;
        getPlayRange(start, end);
        const int64_t current = state.getValue();
        if (position.getValue() == end)
            setState(AnimationState::finalized, true);
        else if ((current == AnimationState::ready && position.getValue() != start)
                 || current == AnimationState::finalized)
            setState(AnimationState::paused, false);
    }
    else if (!hasFlag(BeingAssigned) && (variable == &previous || variable == &next))
        jumpToMarker(variable == &previous);
    AnimationTransport::variableChanged(variable, origin);
}

void CueTransport::jumpToMarker(bool backward)
{
    TimeMarkerVector* markers = getTimeMarkers();
    const TimeMarker* marker =
        markers != nullptr ? markers->findNextMarker(position.getValue(), false, backward) : nullptr;
    if (marker == nullptr)
        return;
    {
        const qix::ScopedAssignment jumping(*this);
        seek(marker->position.getValue());
    }
    if (isPlaying() && marker->breaking.getValue())
        setState(AnimationState::paused, true);
}

bool CueTransport::declareVariableDependencies(const qix::Object* variable,
                                               qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &previous || variable == &next)
        if (TimeMarkerVector* markers = getTimeMarkers())
        {
            // A jump needs a marker to land on.
            declarator.declare(markers);
            declarator.declare(const_cast<qix::Seconds*>(&position));
            if (markers->findNextMarker(position.getValue(), false, variable == &previous) == nullptr)
                return false;
        }
    if (variable == &finalize)
    {
        // Finalizing needs a known end.
        declarator.declare(const_cast<qix::Seconds*>(&length));
        const CuePlayParameters* parameters = getCuePlayParameters();
        if (parameters != nullptr)
            declarator.declare(const_cast<qix::Option<qix::Seconds>*>(&parameters->out));
        if (length.getValue() == endless
            && (parameters == nullptr || !parameters->out.isEnabled() || parameters->getOut() == endless))
            return false;
    }
    else if (variable == &length)
    {
        if (dynamic_cast<const ClockDevice*>(getOwner()) != nullptr)
            return AnimationTransport::declareVariableDependencies(variable, declarator);
        const auto* cue = dynamic_cast<const Cue*>(getOwner());
        if (cue == nullptr || !cue->hasEditableLength(declarator))
            return false;
    }
    return AnimationTransport::declareVariableDependencies(variable, declarator);
}

bool CueTransport::isShownWithPlayButtons() const
{
    const qix::Object* owner = getOwner();
    return dynamic_cast<const Cue*>(owner) != nullptr || dynamic_cast<const ClockDevice*>(owner) != nullptr;
}

bool CueTransport::isVariableVisible(const qix::Object* variable) const
{
    if ((variable == &play || variable == &pause || variable == &playing) && !isShownWithPlayButtons())
        return false;
    return AnimationTransport::isVariableVisible(variable);
}

qix::Object* CueTransport::getVariableByName(const juce::String& name) const
{
    if (name == "looping" || name == "speed")
    {
        CuePlayParameters* parameters = getCuePlayParameters();
        if (parameters == nullptr)
            return nullptr;
        return name == "looping" ? static_cast<qix::Object*>(&parameters->looping) : &parameters->speed;
    }
    return AnimationTransport::getVariableByName(name);
}

bool CueTransport::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Entries older documents kept and that no longer mean anything.
    if (name == "linkWithActivation" || name == "rewindOnActivation" || name == "backward" || name == "forward")
        return true;
    if (name == "pause")
        if (const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            stored != nullptr && stored->getKind() == qix::State::Kind::Boolean)
        {
            // The older reading of a stored "pause": true set the transport going.
            if (stored->getBoolean())
                setState(AnimationState::playing, false);
            return true;
        }
    return AnimationTransport::loadVariable(importer, name);
}
} // namespace kavel
