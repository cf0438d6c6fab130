#include <KavelSDK/Animation/TimeMarker.h>

#include <KavelSDK/Animation/CuePlayParameters.h>

namespace kavel
{
namespace
{
// The thresholds at which a step reaches a marker at p: a hair before it
// going forward, a hair after it going backward, so that a step that ends
// on the marker by rounding still reaches it.
constexpr double forwardFactor = 0.9999999999999989;
constexpr double backwardFactor = 1.000000000000001;
constexpr double thresholdAtZero = 2.220446049250313e-16;
} // namespace

// --- TimeMarker --------------------------------------------------------------------------------

TimeMarker::TimeMarker(const juce::String& labelText, double at, bool breaks)
{
    label.setValue(labelText, false);
    position.setValue(at < 0.0 ? 0.0 : at, false);
    breaking.setValue(breaks, false);
}

void TimeMarker::execute(TimeMarkerVector& markers, CueTransport& transport)
{
    transport.position.setNumericValue(position.getValue());
    if (TimelineAction* held = action.get())
        held->execute(markers, *this, transport);
    if (breaking.getValue())
        transport.setState(AnimationState::paused, true);
}

// --- TimeMarkerVector --------------------------------------------------------------------------

TimeMarkerVector::TimeMarkerVector()
{
    setFlag(PropagateChildrenChanges);
}

void TimeMarkerVector::variableChanged(qix::Object* variable, qix::Object* origin)
{
    clearSortedIndex();
    OwnedVector::variableChanged(variable, origin);
}

void TimeMarkerVector::onChanged()
{
    clearSortedIndex();
    OwnedVector::onChanged();
}

TimeMarker* TimeMarkerVector::getSortedMarker(int i) const
{
    ensureSorted();
    const std::vector<uint64_t>& order = getSortedIndex();
    if (i < 0 || static_cast<size_t>(i) >= order.size())
        return nullptr;
    return getElement(static_cast<int>(order[static_cast<size_t>(i)]));
}

TimeMarker* TimeMarkerVector::findMarkerAt(double time) const
{
    for (int i = 0; i < size(); ++i)
        if (TimeMarker* marker = getElement(i); marker != nullptr && marker->position.getValue() == time)
            return marker;
    return nullptr;
}

TimeMarker* TimeMarkerVector::findNextMarker(double time, bool wrap, bool backward) const
{
    ensureSorted();
    const int n = size();
    if (n == 0)
        return nullptr;
    if (!backward)
    {
        for (int i = 0; i < n; ++i)
            if (TimeMarker* marker = getSortedMarker(i); marker->position.getValue() > time)
                return marker;
        TimeMarker* first = getSortedMarker(0);
        return wrap && time > first->position.getValue() ? first : nullptr;
    }
    for (int i = n - 1; i >= 0; --i)
        if (TimeMarker* marker = getSortedMarker(i); marker->position.getValue() < time)
            return marker;
    TimeMarker* last = getSortedMarker(n - 1);
    return wrap && time < last->position.getValue() ? last : nullptr;
}

TimeMarker* TimeMarkerVector::findCrossedMarker(double from, double speed, bool wrap, double to) const
{
    // A step without direction crosses nothing (NaN compares false both ways).
    if (!(speed > 0.0) && !(speed < 0.0))
        return nullptr;
    const bool backward = speed < 0.0;
    TimeMarker* marker = findNextMarker(from, wrap, backward);
    if (marker == nullptr)
        return nullptr;
    const double p = marker->position.getValue();
    bool crossed = false;
    if (!backward)
    {
        const double e = p == 0.0 ? -thresholdAtZero : p * forwardFactor;
        crossed = (to >= e && e > from) || (wrap && from > to && (e > from || to >= e));
    }
    else
    {
        const double e = p == 0.0 ? thresholdAtZero : p * backwardFactor;
        crossed = (e >= to && from > e) || (wrap && to > from && (from > e || e >= to));
    }
    return crossed ? marker : nullptr;
}

bool TimeMarkerVector::processCrossedMarkers(CueTransport& transport, double speed, bool wrap, double& target)
{
    double from = transport.position.getValue();
    for (int executed = 0; executed < maxMarkersPerStep; ++executed)
    {
        // The marker stays alive through its own execution, even when its
        // action takes it out of the vector.
        const qix::Ref<TimeMarker> marker(findCrossedMarker(from, speed, wrap, target));
        if (!marker)
            break;
        marker->execute(*this, transport);
        if (marker->breaking.getValue() || transport.position.getValue() != marker->position.getValue())
            return true;
        from = marker->position.getValue();
    }
    return false;
}

void TimeMarkerVector::adjustPrediction(const CueTransport& transport, const CuePlayParameters& parameters,
                                        double& predicted) const
{
    const TimeMarker* marker = findCrossedMarker(transport.position.getValue(), parameters.getSignedSpeed(),
                                                 parameters.looping.getValue(), predicted);
    if (marker == nullptr)
        return;
    if (marker->breaking.getValue())
        predicted = marker->position.getValue();
    // A jump within this timeline moves the prediction with it; a jump to
    // another cue does not concern this one.
    if (const auto* jump = dynamic_cast<const GotoTimelineAction*>(marker->action.get());
        jump != nullptr && jump->cue.get() == nullptr && jump->position.get() != nullptr)
        predicted = jump->position.get()->getTime(transport) + (predicted - marker->position.getValue());
}

void TimeMarkerVector::executeCrossedMarkerActions(double from, double to, double speed)
{
    for (int executed = 0; executed < maxMarkersPerStep; ++executed)
    {
        const qix::Ref<TimeMarker> marker(findCrossedMarker(from, speed, false, to));
        if (!marker)
            return;
        if (TimelineAction* action = marker->action.get())
        {
            // A transport of no one's, so that the action's moves of the
            // given transport go nowhere.
            const qix::Ref<CueTransport> scratch(new CueTransport());
            action->execute(*this, *marker, *scratch);
        }
        from = marker->position.getValue();
    }
}

// --- MarkerTimelinePosition --------------------------------------------------------------------

double MarkerTimelinePosition::getTime(const CueTransport& transport) const
{
    if (const TimeMarker* named = marker.get())
        return named->position.getValue();
    return transport.position.getValue();
}
} // namespace kavel
