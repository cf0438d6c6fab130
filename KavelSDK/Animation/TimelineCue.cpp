#include <KavelSDK/Animation/TimelineCue.h>

#include <KavelSDK/Animation/Footage.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <vector>

namespace kavel
{
namespace
{
constexpr int64_t inactive = qix::ActivationState::inactive;

// The object itself or its nearest owner that is an annotated element,
// starting at the object's owner.
AnnotatedElement* enclosingAnnotatedElement(const qix::Object* object)
{
    int depth = 0;
    for (qix::Object* o = object != nullptr ? object->getOwner() : nullptr; o != nullptr && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        if (auto* annotated = qix::Object::castTo<AnnotatedElement>(o))
            return annotated;
    return nullptr;
}

// The blocks' automation flags, each OR-ed over the track's blocks.
struct AutomatedParts
{
    bool activation = false;
    bool intensity = false;
    bool transport = false;
};

AutomatedParts automatedPartsOf(const ElementTrack& track)
{
    AutomatedParts parts;
    for (int i = 0; i < track.blocks.size(); ++i)
        if (const ElementTrackBlock* block = track.blocks.getElement(i))
        {
            parts.activation = parts.activation || block->footage.activation.automateActivation.getValue();
            parts.intensity = parts.intensity || block->footage.intensity.automateIntensity.getValue();
            parts.transport = parts.transport || block->footage.position.automateTransport.getValue();
        }
    return parts;
}

// The keyframe functions a track's function is made of: itself, or the
// keyframe components of a separate function.
std::vector<const KeyframeFunction*> keyframeFunctionsOf(const qix::Object* function)
{
    std::vector<const KeyframeFunction*> found;
    if (function == nullptr)
        return found;
    if (const auto* keyed = qix::Object::castTo<KeyframeFunction>(function))
    {
        found.push_back(keyed);
        return found;
    }
    const qix::Class* separate = qix::findClass("SeparateFunction");
    const qix::Class* own = function->getClass();
    if (separate == nullptr || own == nullptr || !own->inheritsFrom(separate))
        return found;
    for (int i = 0; i < function->getNumVariables(); ++i)
        if (const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(function->getVariable(i)))
            if (const auto* keyed = qix::Object::castTo<KeyframeFunction>(pointer->get()))
                found.push_back(keyed);
    return found;
}
} // namespace

// --- TimelineClockBinding ------------------------------------------------------------------------

CueTransportLookAhead* TimelineClockBinding::updateLookAhead()
{
    const ClockDevice* device = findClockDevice();
    lookAhead.sourceLookAhead.set(device != nullptr ? device->getTransport() : nullptr, true);
    lookAhead.startTime.setValue(startTime.getValue(), true);
    lookAhead.endTime.setValue(endTime.getValue(), true);
    return &lookAhead;
}

bool TimelineClockBinding::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable != &enabled)
    {
        declarator.declare(const_cast<qix::Boolean*>(&enabled));
        if (!enabled.getValue())
            return false;
    }
    return Object::declareVariableDependencies(variable, declarator);
}

// --- TimelineCue ---------------------------------------------------------------------------------

TimelineCue::TimelineCue()
{
    // The maps hold the classes their members are declared with, however
    // the timeline is made.
    if (qix::Class* tracks = qix::findClass(elementTracksClass))
        elementTracks.setClass(tracks);
    if (qix::Class* tracks = qix::findClass(parameterTracksClass))
        parameterTracks.setClass(tracks);
    transport.length.setValue(defaultLength, false);
}

void TimelineCue::keepTimeCodeEnd(bool notify)
{
    // The binding's declared default does not know the transport: a new or
    // loaded timeline sets its end here before the window is used.
    const double end = timeCode.startTime.getValue() + transport.length.getValue();
    if (timeCode.endTime.getValue() == end)
        return;
    if (!notify)
    {
        timeCode.endTime.setValue(end, false);
        return;
    }
    const qix::ScopedVolatileTransaction volatileEdit(&timeCode.endTime);
    timeCode.endTime.setValue(end, true);
}

void TimelineCue::refreshTrackTargets()
{
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
    {
        Element* key = elementTracks.getKey(i);
        ElementTrack* track = elementTracks.getValue(i);
        if (track != nullptr && key != nullptr && track->target.target.get() != key)
            track->target.target.set(key, true);
    }
}

bool TimelineCue::hasTracks() const
{
    // Counting would flush the purge: the entries are looked at as they are.
    return elementTracks.getHeldCount() > 0 || parameterTracks.getHeldCount() > 0;
}

ElementTrack* TimelineCue::getOrCreateElementTrack(Element* element, bool addBlock, const Footage* footage)
{
    if (element == nullptr)
        return nullptr;
    ElementTrack* track = elementTracks.find(element);
    qix::Ref<ElementTrack> made;
    if (track == nullptr)
    {
        made = new ElementTrack();
        track = made.get();
        track->target.target.set(element, true);
        track->target.resolve();
    }
    const double at = transport.position.getValue();
    if (addBlock && at >= 0.0 && at < transport.length.getValue())
    {
        // A new track finds its timeline, and the timeline's parameter
        // tracks, through the map.
        if (made)
            track->setOwner(&elementTracks);
        track->addBlock(at, footage != nullptr ? &footage->position : nullptr);
    }
    if (made)
    {
        track->setOwner(nullptr);
        elementTracks.set(element, track, true);
    }
    return track;
}

ParameterTrack* TimelineCue::getOrCreateParameterTrack(qix::Object* object, Function* function)
{
    // Held here until a track takes it: a function no track takes goes.
    const qix::Ref<Function> given(function);
    if (object == nullptr)
        return nullptr;
    if (ParameterTrack* existing = parameterTracks.find(object))
    {
        existing->function.set(function, true);
        return existing;
    }
    qix::Class* typed = findParameterTrackClass(qix::Seconds::getStaticClass(), object->getClass());
    auto* track = castTo<ParameterTrack>(typed != nullptr ? typed->createObject() : nullptr);
    if (track == nullptr)
        return nullptr;
    track->function.set(function, true);
    parameterTracks.set(object, track, true);
    // The parameter track takes over what the element's blocks wrote.
    if (ElementTrack* enclosing = findElementTrack(object))
    {
        const bool isActivation = object == enclosing->target.activation.get();
        const bool isIntensity = object == enclosing->target.intensity.get();
        for (int i = 0; i < enclosing->blocks.size() && (isActivation || isIntensity); ++i)
            if (ElementTrackBlock* block = enclosing->blocks.getElement(i))
            {
                if (isActivation)
                    block->footage.activation.automateActivation.setValue(false, true);
                if (isIntensity)
                    block->footage.intensity.automateIntensity.setValue(false, true);
            }
    }
    return track;
}

ElementTrack* TimelineCue::findElementTrack(const qix::Object* object) const
{
    return findElementTrackAbove(this, object);
}

void TimelineCue::collectKeysInRange(const qix::Object* element, double from, double to,
                                     qix::ObjectSelection& selection) const
{
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
    {
        const ElementTrack* track = elementTracks.getValue(i);
        const Element* driven = track != nullptr ? track->target.element.get() : nullptr;
        if (driven == nullptr || !driven->isInside(element, true))
            continue;
        for (int b = 0; b < track->blocks.size(); ++b)
            if (ElementTrackBlock* block = track->blocks.getElement(b);
                block != nullptr && from < block->getEnd() && block->position.getValue() < to)
                selection.add(block, false, true);
    }
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
    {
        const ParameterTrack* track = parameterTracks.getValue(i);
        const qix::Object* parameter = track != nullptr ? track->targetParameter.get() : nullptr;
        if (parameter == nullptr || !parameter->isInside(element, true))
            continue;
        for (const KeyframeFunction* keyed : keyframeFunctionsOf(track->function.get()))
            for (size_t k = 0; k < keyed->getNumKeyframes(); ++k)
                if (Keyframe* key = keyed->getKeyframe(k))
                    if (const qix::Number* at = key->getPosition();
                        at != nullptr && from <= at->getNumericValue() && at->getNumericValue() <= to)
                        selection.add(key, false, true);
    }
}

void TimelineCue::collectTrackFunctions(qix::ObjectSelection& selection) const
{
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (const ParameterTrack* track = parameterTracks.getValue(i))
            if (qix::Object* function = track->function.get())
                selection.add(function, false, true);
}

void TimelineCue::collectTracksInside(const qix::Object* element, qix::ObjectSelection& elementSelection,
                                      qix::ObjectSelection& parameterSelection) const
{
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
        if (ElementTrack* track = elementTracks.getValue(i))
            if (const Element* driven = track->target.element.get();
                driven != nullptr && driven->isInside(element, true))
                elementSelection.add(track, false, true);
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (ParameterTrack* track = parameterTracks.getValue(i))
            if (const qix::Object* parameter = track->targetParameter.get();
                parameter != nullptr && parameter->isInside(element, true))
                parameterSelection.add(track, false, true);
}

TimelineCue* TimelineCue::split(double time)
{
    const double length = transport.length.getValue();
    // A cut at or outside either end would leave a timeline without length.
    if (!(time > 0.0 && time < length))
        return nullptr;
    auto* second = castTo<TimelineCue>(getStaticClass()->createObject());
    if (second == nullptr)
        return nullptr;
    qix::Ref<TimelineCue> made(second);
    transport.length.setValue(time, true);
    second->transport.length.setValue(length - time, false);
    std::vector<qix::Object*> moved;
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
    {
        qix::Object* key = parameterTracks.getKey(i);
        ParameterTrack* track = parameterTracks.getValue(i);
        if (key == nullptr || track == nullptr)
            continue;
        bool remove = false;
        if (ParameterTrack* after = track->splitAt(time, length, remove))
            second->parameterTracks.set(key, after, false);
        if (remove)
            moved.push_back(key);
    }
    for (const qix::Object* key : moved)
        parameterTracks.remove(key, false);
    elementTracks.changed();
    parameterTracks.changed();
    second->refreshTrackTargets();
    // The caller owns the new timeline.
    made.detachWithoutRelease()->release(false);
    return second;
}

qix::Object* TimelineCue::getAnimationFunction(const qix::Object* object) const
{
    const ParameterTrack* track = parameterTracks.find(object);
    return track != nullptr ? track->function.get() : nullptr;
}

void TimelineCue::applyTransport(int64_t state, double position, int /*frameNumber*/)
{
    if (activation.getValue() != qix::ActivationState::active)
        return;
    // Each step of the walks runs a pending purge first: a track whose key
    // has gone is never applied.
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
        if (ElementTrack* track = elementTracks.getValue(i);
            track != nullptr && track->activation.getValue() != inactive)
            track->applyTransport(position, state);
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (ParameterTrack* track = parameterTracks.getValue(i);
            track != nullptr && track->activation.getValue() != inactive)
            track->applyTransport(position, state);
}

void TimelineCue::exportToTimeline(TimelineCue& timeline) const
{
    // Into itself, the export would append to the blocks it walks.
    if (&timeline == this)
        return;
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
    {
        Element* key = elementTracks.getKey(i);
        const ElementTrack* track = elementTracks.getValue(i);
        if (key == nullptr || track == nullptr)
            continue;
        ElementTrack* theirs = timeline.elementTracks.find(key);
        qix::Ref<ElementTrack> made;
        if (theirs == nullptr)
        {
            made = new ElementTrack();
            theirs = made.get();
        }
        for (int b = 0; b < track->blocks.size(); ++b)
            if (const ElementTrackBlock* block = track->blocks.getElement(b))
                if (auto* copy = castTo<ElementTrackBlock>(block->clone()))
                    theirs->blocks.append(copy, true);
        if (made)
            timeline.elementTracks.set(key, theirs, true);
    }
    Cue::exportToTimeline(timeline);
}

void TimelineCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
        if (const ElementTrack* track = elementTracks.getValue(i))
        {
            const AutomatedParts parts = automatedPartsOf(*track);
            track->target.collectAnimatedVariables(parts.activation, parts.intensity, parts.transport, selection);
        }
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (qix::Object* key = parameterTracks.getKey(i))
            selection.add(key, false, true);
}

bool TimelineCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<ElementTrackMap*>(&elementTracks));
    declarator.declare(const_cast<ParameterTrackMap*>(&parameterTracks));
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (ParameterTrack* track = parameterTracks.getValue(i))
            declarator.declare(&track->function);
    if (object == nullptr)
        return false;
    if (!deep)
    {
        if (const auto* element = castTo<Element>(object))
            return elementTracks.find(element) != nullptr;
        return parameterTracks.find(object) != nullptr;
    }
    for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
        if (const Element* key = elementTracks.getKey(i); key != nullptr && key->isInside(object, false))
            return true;
    for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
        if (const qix::Object* key = parameterTracks.getKey(i); key != nullptr && key->isInside(object, false))
            return true;
    return false;
}

juce::String TimelineCue::getFriendlyName() const
{
    if (castTo<MainAnimationOwnedPointer>(getOwner()) != nullptr)
        return "Main Timeline";
    return Cue::getFriendlyName();
}

bool TimelineCue::load(qix::ObjectImporter& importer)
{
    const bool loaded = Cue::load(importer);
    keepTimeCodeEnd(false);
    // What depends on the editability of the timeline is evaluated again.
    editable.changed();
    return loaded;
}

void TimelineCue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Only a change of the map itself: a change deep inside a track arrives
    // while that track tells it, and reading the maps could purge it there.
    if (origin == &elementTracks)
        refreshTrackTargets();
    else if (origin == &parameterTracks)
    {
        for (int i = 0; i < static_cast<int>(parameterTracks.getNumElements()); ++i)
            if (ParameterTrack* track = parameterTracks.getValue(i))
                if (qix::Object* key = parameterTracks.getKey(i); track->targetParameter.get() != key)
                    track->targetParameter.set(key, true);
        for (int i = 0; i < static_cast<int>(elementTracks.getNumElements()); ++i)
            if (ElementTrack* track = elementTracks.getValue(i))
                track->markCustomTracksDirty();
    }
    if (origin == &timeCode.startTime || origin == &transport.length)
        timeCode.endTime.setValue(timeCode.startTime.getValue() + transport.length.getValue(), true);
    Cue::variableChanged(variable, origin);
}

bool TimelineCue::canConvertFrom(const qix::Object& source) const
{
    return castTo<Cue>(&source) != nullptr;
}

void TimelineCue::convertFrom(const qix::Object& source)
{
    const Cue* cue = castTo<Cue>(&source);
    // Converting the timeline itself would export it into itself.
    if (cue == nullptr || cue == this)
        return;
    transport.length.setValue(cue->transport.length.getValue(), true);
    cue->exportToTimeline(*this);
}

bool TimelineCue::isUnderEnabledTimeCode(qix::VariableDependenciesDeclarator& declarator) const
{
    int depth = 0;
    for (AnnotatedElement* around = enclosingAnnotatedElement(this); around != nullptr && depth < maxOwnerDepth;
         around = enclosingAnnotatedElement(around), ++depth)
    {
        if (qix::Object* held = around->getVariableByName("mainAnimation"))
            declarator.declare(held);
        const TimelineCue* main = findMainTimeline(around);
        if (main == nullptr || main == this)
            continue;
        declarator.declare(const_cast<qix::Boolean*>(&main->timeCode.enabled));
        if (main->timeCode.enabled.getValue())
            return true;
    }
    return false;
}

bool TimelineCue::declareVariableDependencies(const qix::Object* variable,
                                              qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &transport)
    {
        qix::Object* owner = getOwner();
        declarator.declare(owner);
        declarator.declare(const_cast<qix::ActivationState*>(&editable));
        const bool notInactive = editable.getValue() != inactive;
        Element* holder = castTo<Element>(owner);
        if (holder == nullptr && owner != nullptr)
            holder = castTo<Element>(owner->getOwner());
        if (holder != nullptr)
        {
            declarator.declare(holder);
            if (qix::Object* bakerVariable = holder->getVariableByName("baker"))
            {
                declarator.declare(bakerVariable);
                const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(bakerVariable);
                if (const auto* baker = castTo<ElementBaker>(pointer != nullptr ? pointer->get() : bakerVariable))
                {
                    declarator.declare(const_cast<qix::Boolean*>(&baker->useProxy));
                    // A baked element that shows its proxy decides alone.
                    if (baker->useProxy.getValue())
                        return notInactive && holder->isEditable();
                }
            }
        }
        return Cue::declareVariableDependencies(variable, declarator) && notInactive;
    }
    if (variable == &timeCode)
        return Cue::declareVariableDependencies(variable, declarator) && !isUnderEnabledTimeCode(declarator);
    return Cue::declareVariableDependencies(variable, declarator);
}

bool TimelineCue::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &timeCode)
        return castTo<MainAnimationOwnedPointer>(getOwner()) != nullptr && Cue::isVariableVisible(variable);
    return Cue::isVariableVisible(variable);
}

void TimelineCue::driveFromTimeCode(int frameNumber)
{
    if (!timeCode.enabled.getValue())
        return;
    const ClockDevice* clock = timeCode.findClockDevice();
    // Without a live clock the timeline plays by itself.
    if (clock == nullptr || clock->isMuted())
        return;
    const double fromStart = clock->time.getValue() - timeCode.startTime.getValue();
    const double length = transport.length.getValue();
    const double position = std::max(0.0, std::min(fromStart, length));
    int64_t state = AnimationState::paused;
    if (fromStart < 0.0)
        state = AnimationState::ready;
    else if (fromStart >= length)
        state = AnimationState::finalized;
    else if (clock->playing.getValue())
        state = AnimationState::playing;
    keepTimeCodeEnd(true);
    CueTransportLookAhead* ahead = timeCode.updateLookAhead();
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.drive(state, position, ahead, frameNumber);
}

void TimelineCue::runDrivenMarkers(int frameNumber)
{
    if (transport.getLastDrivenFrame() != frameNumber)
        return;
    const double position = transport.position.getValue();
    const CueTransportLookAhead* ahead = transport.getLookAhead();
    const double speed = ahead != nullptr ? ahead->getSpeed() : 0.0;
    if ((position - lastMarkerPosition) * speed > 0.0)
        timeMarkers.executeCrossedMarkerActions(lastMarkerPosition, position, speed);
    lastMarkerPosition = position;
}

void TimelineCue::update(const FrameInformation& frame)
{
    const int frameNumber = getCurrentFrameNumber();
    driveFromTimeCode(frameNumber);
    Cue::update(frame);
    runDrivenMarkers(frameNumber);
}

bool TimelineCue::checkValidity(qix::SuccessStatus& result)
{
    if (!Cue::checkValidity(result))
        return false;
    return !timeCode.enabled.getValue() || checkClockDeviceChoice(timeCode.clock, true, result);
}

bool TimelineCue::onActivate()
{
    lastMarkerPosition = transport.position.getValue();
    keepTimeCodeEnd(true);
    refreshTrackTargets();
    return Cue::onActivate();
}

// --- free look-ups -------------------------------------------------------------------------------

TimelineCue* findMainTimeline(const qix::Object* element)
{
    return qix::Object::castTo<TimelineCue>(Animation::getMainAnimation(element));
}

ParameterTrack* findParameterTrackInMainTimelines(const qix::Object* object, const qix::Object* key)
{
    if (object == nullptr || key == nullptr)
        return nullptr;
    qix::Object* start = object->getOwner();
    auto* around = qix::Object::castTo<AnnotatedElement>(start);
    if (around == nullptr)
        around = enclosingAnnotatedElement(start);
    int depth = 0;
    for (; around != nullptr && depth < maxOwnerDepth; around = enclosingAnnotatedElement(around), ++depth)
        if (const TimelineCue* main = findMainTimeline(around))
            if (ParameterTrack* track = main->parameterTracks.find(key))
                return track;
    return nullptr;
}
} // namespace kavel
