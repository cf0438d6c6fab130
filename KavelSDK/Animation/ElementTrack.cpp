#include <KavelSDK/Animation/ElementTrack.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/File/DataService.h>

#include <qix/containers/WeakPointerMap.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <limits>

namespace kavel
{
namespace
{
constexpr double largest = std::numeric_limits<double>::max();

// The object itself or its nearest owner of class T.
template <class T>
T* selfOrOwnerOfClass(const qix::Object* object)
{
    int depth = 0;
    for (const qix::Object* o = object; o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (const T* found = qix::Object::castTo<T>(o))
            return const_cast<T*>(found);
    return nullptr;
}

// A scratch transport state that starts "active".
struct ScratchState
{
    qix::ActivationState state;
    ScratchState() { state.setValue(qix::ActivationState::active); }
};
} // namespace

Cue* findCueAbove(const qix::Object* object)
{
    return selfOrOwnerOfClass<Cue>(object);
}

TimelineCue* findTimelineCueAbove(const qix::Object* object)
{
    return selfOrOwnerOfClass<TimelineCue>(object);
}

TimelineCue* findHoldingTimeline(const qix::Object* track)
{
    const qix::Object* map = track != nullptr ? track->getOwner() : nullptr;
    return map != nullptr ? qix::Object::castTo<TimelineCue>(map->getOwner()) : nullptr;
}

ElementTrack* findElementTrackAbove(const TimelineCue* timeline, const qix::Object* object)
{
    if (timeline == nullptr || object == nullptr)
        return nullptr;
    int depth = 0;
    for (const qix::Object* o = object->getOwner(); o != nullptr && depth < maxOwnerDepth; o = o->getOwner(), ++depth)
        if (qix::Object::castTo<Element>(o) != nullptr)
            if (auto* track = qix::Object::castTo<ElementTrack>(findTimelineTrack(timeline, "elementTracks", o)))
                return track;
    return nullptr;
}

Element* findTimelineTrack(const qix::Object* timeline, const juce::String& mapName, const qix::Object* key)
{
    if (timeline == nullptr || key == nullptr)
        return nullptr;
    // Keys are weak pointers: they match by what they point at.
    const auto* map = dynamic_cast<const qix::ObjectWeakPointerMap*>(timeline->getVariableByName(mapName));
    return map != nullptr ? qix::Object::castTo<Element>(map->find(key)) : nullptr;
}

// --- ElementTrackBlock ---------------------------------------------------------------------------

void ElementTrackBlock::transformPosition(double offset, double scale)
{
    PositionedKey::transformPosition(offset, scale);
    FootagePosition& played = footage.position;
    played.speed.setValue(played.speed.getValue() / scale, true);
    if (!autoLength.getValue())
        length.setValue(scale * length.getValue(), true);
}

void ElementTrackBlock::setPositionAndLength(double at, double span)
{
    FootagePosition& played = footage.position;
    position.setValue(at, true);
    const CueTransport* driven = played.targetTransport.get();
    played.targetLength.setValue(driven != nullptr ? driven->length.getValue() : 0.0, true);
    const double end = span * played.speed.getValue() + played.getIn();
    const double available = played.targetLength.getValue();
    if (played.automateTransport.getValue() && available >= end)
    {
        played.out.setEnabled(available > end);
        played.out.getValue()->setValue(end, true);
        autoLength.setValue(true, true);
        return;
    }
    autoLength.setValue(false, true);
    length.setValue(span, true);
}

void ElementTrackBlock::apply(double local, int64_t phase, CueTransportLookAhead* lookAhead,
                              const ElementAutomationTarget& target, int frameNumber)
{
    footage.apply(local, length.getValue(), phase, lookAhead, target, frameNumber);
}

void ElementTrackBlock::collectKeyTimes(std::set<double>& times) const
{
    const double start = position.getValue();
    const double end = getEnd();
    times.insert(start);
    const FootagePosition& played = footage.position;
    const double natural = getNaturalLength();
    // Content that does not move, or never ends, has no loop points.
    if (played.looping.getValue() && natural > 0.0 && natural != largest)
        for (int i = 0; i < maxLoopPoints; ++i)
        {
            const double loop = start + (i - played.offset.getValue()) * natural;
            times.insert(loop);
            if (loop >= end)
                break;
        }
    times.insert(end);
    const FootageIntensity& fades = footage.intensity;
    if (fades.fadeIn.isEnabled())
        times.insert(std::min(end, start + fades.fadeIn.getValue()->length.getValue()));
    if (fades.fadeOut.isEnabled())
        times.insert(std::max(start, end - fades.fadeOut.getValue()->length.getValue()));
}

juce::String ElementTrackBlock::getDefaultFriendlyName() const
{
    return "Position: " + position.toString() + ", Length: " + length.toString();
}

void ElementTrackBlock::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::Seconds*>(&position));
    declarator.declare(const_cast<qix::Seconds*>(&length));
    PositionedKey::declareFriendlyNameDependencies(declarator);
}

bool ElementTrackBlock::load(qix::ObjectImporter& importer)
{
    const bool withoutUid = importer.getCurrentState().getUid() == 0;
    bool loaded = false;
    {
        // What is stored is taken as it is: no length is worked out while it loads.
        const qix::ScopedAssignment loading(*this);
        loaded = PositionedKey::load(importer);
    }
    // A block stored without uid was written before lengths followed the
    // content: it keeps the length it has unless that is the content's.
    if (withoutUid && (getNaturalLength() != length.getValue() || !footage.position.automateTransport.getValue()))
        autoLength.setValue(false, true);
    return loaded;
}

void ElementTrackBlock::followNaturalLength()
{
    const qix::ScopedAssignment assigning(*this);
    const qix::ScopedVolatileTransaction volatileEdit(&length);
    if (const double natural = getNaturalLength(); natural != 0.0)
        length.setValue(natural, true);
}

void ElementTrackBlock::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (hasFlag(BeingAssigned))
        return;
    FootagePosition& played = footage.position;
    if (autoLength.getValue())
    {
        bool recompute = false;
        if (origin == &played.targetLength)
        {
            const double seen = played.targetLength.getValue();
            recompute = lastTargetLength != seen && (lastTargetLength != 0.0 || length.getValue() == 0.0);
            lastTargetLength = seen;
        }
        else if (origin == &autoLength)
            recompute = true;
        else if (origin != nullptr && origin->isInside(&played, false))
            recompute = origin->isEditable();
        if (recompute)
            followNaturalLength();
    }
    if (origin == &played.automateTransport && autoLength.getValue() != played.automateTransport.getValue())
    {
        const qix::ScopedAssignment assigning(*this);
        const qix::ScopedVolatileTransaction volatileEdit(&autoLength);
        autoLength.setValue(played.automateTransport.getValue(), true);
        if (const double natural = getNaturalLength(); autoLength.getValue() && natural != 0.0)
            length.setValue(natural, true);
    }
    PositionedKey::variableChanged(variable, origin);
}

bool ElementTrackBlock::declareVariableDependencies(const qix::Object* variable,
                                                    qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &length)
    {
        declarator.declare(const_cast<qix::Boolean*>(&autoLength));
        if (autoLength.getValue())
            return false;
    }
    else if (variable == &autoLength)
    {
        declarator.declare(const_cast<qix::Boolean*>(&footage.position.automateTransport));
        if (!footage.position.automateTransport.getValue())
            return false;
    }
    return PositionedKey::declareVariableDependencies(variable, declarator);
}

// --- ElementTrackCueTransportLookAhead -------------------------------------------------------------

double ElementTrackCueTransportLookAhead::predictPosition(double dt) const
{
    const double t = DecoratorCueTransportLookAhead::predictPosition(dt);
    if (track == nullptr)
        return 0.0;
    const FoundBlock found = track->findBlock(t, AnimationState::playing);
    if (found.block == nullptr)
        return 0.0;
    const double span = found.block->length.getValue();
    return found.block->footage.position.compute(clampToSpan(found.local, span), span);
}

double ElementTrackCueTransportLookAhead::getSpeed() const
{
    double factor = 1.0;
    if (track != nullptr)
    {
        const double t = DecoratorCueTransportLookAhead::predictPosition(0.0);
        if (const ElementTrackBlock* block = track->getBlockAt(t))
            factor = block->footage.position.getSpeedFactor(t - block->position.getValue(), block->length.getValue());
    }
    return DecoratorCueTransportLookAhead::getSpeed() * factor;
}

// --- ElementTrack --------------------------------------------------------------------------------

ElementTrack::ElementTrack()
{
    lookAhead.follow(this);
}

ElementTrackBlock* ElementTrack::addBlock(double time, const CuePlayParameters* initial)
{
    const qix::Ref<ElementTrackBlock> made(new ElementTrackBlock());
    ElementTrackBlock& block = *made;
    Footage& footage = block.footage;
    CueTransport* driven = target.transport.get();
    if (driven != nullptr)
        footage.position.targetTransport.set(driven, true);

    Element* element = target.element.get();
    double span = 5.0;
    if (element != nullptr)
        if (const auto* own = castTo<CueTransport>(element->findTransport());
            own != nullptr && own->length.getValue() != largest)
            span = own->length.getValue();
    block.setPositionAndLength(time, span);

    if (element == nullptr || castTo<Tool>(element) != nullptr)
        footage.activation.automateActivation.setValue(false, true);
    else
    {
        footage.activation.preload.getValue()->setValue(1.0, true);
        footage.activation.preload.setEnabled(true);
        footage.activation.unload.getValue()->setValue(1.0, true);
        footage.activation.unload.setEnabled(true);
    }

    if (const qix::Percentage* level = target.intensity.get())
    {
        footage.intensity.automateIntensity.setValue(findParameterTrackFor(level) == nullptr, true);
        if (const double v = level->getValue(); v > 0.0)
            footage.intensity.maximum.setValue(std::clamp(v, 0.0, 1.0), true);
    }

    if (initial != nullptr)
    {
        if (initial != &footage.position)
            initial->copyTo(footage.position);
        if (block.length.getValue() == largest && block.autoLength.getValue())
        {
            block.autoLength.setValue(false, true);
            block.length.setValue(span, true);
        }
    }
    else
    {
        const auto* standalone = castTo<StandalonePlayableCueTransport>(driven);
        footage.position.automateTransport.setValue(driven != nullptr
                                                        && (standalone == nullptr || standalone->getPlayer() == nullptr)
                                                        && findParameterTrackFor(&driven->position) == nullptr,
                                                    true);
    }

    if (const auto* cue = castTo<Cue>(element); cue != nullptr && cue->parameters.looping.getValue())
        footage.position.looping.setValue(true, true);

    blocks.append(made.get(), true);
    return made.get();
}

void ElementTrack::applyTransport(double time, int64_t state)
{
    Cue* cue = findCueAbove(getOwner());
    if (cue == nullptr)
        return;
    // The timeline's automation forms no undo step.
    const qix::ScopedVolatileTransaction volatileEdit(this);
    const int frame = getCurrentFrameNumber();
    lookAhead.sourceLookAhead.set(cue->transport.getLookAhead(), true);
    const FoundBlock found = findBlock(time, state);
    if (found.block == nullptr)
        return;
    found.block->apply(found.local, found.phase, &lookAhead, target, frame);
}

ElementTrackBlock* ElementTrack::getBlockAt(double time) const
{
    for (int i = 0; i < blocks.size(); ++i)
        if (ElementTrackBlock* block = blocks.getElement(i);
            block != nullptr && block->counts() && block->position.getValue() <= time && time < block->getEnd())
            return block;
    return nullptr;
}

ElementTrackBlock* ElementTrack::getNextBlockAfter(double time) const
{
    ElementTrackBlock* best = nullptr;
    for (int i = 0; i < blocks.size(); ++i)
        if (ElementTrackBlock* block = blocks.getElement(i); block != nullptr && block->counts())
        {
            const double p = block->position.getValue();
            if (p > time && (best == nullptr || p < best->position.getValue()))
                best = block;
        }
    return best;
}

ElementTrackBlock* ElementTrack::getPreviousBlockBefore(double time) const
{
    ElementTrackBlock* best = nullptr;
    for (int i = 0; i < blocks.size(); ++i)
        if (ElementTrackBlock* block = blocks.getElement(i);
            block != nullptr && block->counts() && block->getEnd() <= time
            && (best == nullptr || block->position.getValue() > best->position.getValue()))
            best = block;
    return best;
}

ClassifiedBlocks ElementTrack::classifyBlocks(double time) const
{
    ClassifiedBlocks found;
    for (int i = 0; i < blocks.size(); ++i)
    {
        ElementTrackBlock* block = blocks.getElement(i);
        if (block == nullptr || !block->counts())
            continue;
        const double start = block->position.getValue();
        const double end = block->getEnd();
        if (time < start)
        {
            if (found.next == nullptr || start < found.next->position.getValue())
                found.next = block;
        }
        else if (time >= end)
        {
            if (found.previous == nullptr || end > found.previous->getEnd())
                found.previous = block;
        }
        else
            found.current = block;
    }
    return found;
}

FoundBlock ElementTrack::findBlock(double time, int64_t state) const
{
    FoundBlock found;
    if (blocks.isEmpty())
        return found;
    found.phase = state;
    if (state == AnimationState::ready)
        if (ElementTrackBlock* first = getNextBlockAfter(-largest))
        {
            // A rewound timeline shows each element as at its first block's start.
            found.block = first;
            found.local = 0.0;
            found.phase = first->position.getValue() <= 0.0 ? AnimationState::paused : AnimationState::ready;
            return found;
        }
    const ClassifiedBlocks around = classifyBlocks(time);
    if (ElementTrackBlock* current = around.current)
    {
        found.block = current;
        found.local = time - current->position.getValue();
        // A finished timeline leaves the element where its block stands.
        if (state == AnimationState::finalized)
            found.phase = AnimationState::paused;
        return found;
    }
    if (ElementTrackBlock* next = around.next)
    {
        const double start = next->position.getValue();
        if (time < start - next->getPreloadTime())
        {
            if (ElementTrackBlock* previous = around.previous; previous != nullptr && previous->getUnloadEnd() > time)
            {
                found.block = previous;
                found.local = time - previous->position.getValue();
                return found;
            }
            found.block = next;
            found.local = 0.0;
            found.phase = AnimationState::ready;
            return found;
        }
        found.block = next;
        found.local = time - start;
        return found;
    }
    if (ElementTrackBlock* previous = around.previous)
    {
        const double start = previous->position.getValue();
        const double span = previous->length.getValue();
        found.block = previous;
        if (time >= start + span + previous->getUnloadTime())
        {
            found.local = span;
            found.phase = AnimationState::finalized;
        }
        else
            found.local = time - start;
        return found;
    }
    return found;
}

bool ElementTrack::computeActivationAt(double time, int64_t& state) const
{
    const FoundBlock found = findBlock(time, AnimationState::paused);
    if (found.block == nullptr || !found.block->footage.activation.automateActivation.getValue())
        return false;
    ScratchState loadingState;
    ScratchState activationState;
    found.block->footage.activation.compute(found.phase, found.local, found.block->length.getValue(),
                                            loadingState.state, activationState.state);
    state = activationState.state.getValue();
    return true;
}

bool ElementTrack::computeIntensityAt(double time, double& value) const
{
    const FoundBlock found = findBlock(time, AnimationState::paused);
    if (found.block == nullptr || !found.block->footage.intensity.automateIntensity.getValue())
        return false;
    value = found.block->footage.intensity.compute(found.local, found.block->length.getValue());
    return true;
}

bool ElementTrack::computeTransportPositionAt(double time, double& value) const
{
    const FoundBlock found = findBlock(time, AnimationState::paused);
    if (found.block == nullptr || !found.block->footage.position.automateTransport.getValue())
        return false;
    value = found.block->footage.position.compute(found.local, found.block->length.getValue());
    return true;
}

bool ElementTrack::getTimeRange(double& start, double& end) const
{
    const CueTransport* driven = target.transport.get();
    if (driven == nullptr)
        return false;
    bool any = false;
    double lower = largest;
    double upper = std::numeric_limits<double>::lowest();
    for (int i = 0; i < blocks.size(); ++i)
        if (const ElementTrackBlock* block = blocks.getElement(i); block != nullptr && block->counts())
        {
            any = true;
            lower = std::min(lower, block->footage.position.getIn());
            upper = std::max(upper, block->footage.position.getOut());
        }
    if (!any)
    {
        lower = 0.0;
        upper = driven->length.getValue();
    }
    start = lower;
    end = upper;
    return true;
}

void ElementTrack::collectKeyTimes(std::set<double>& times) const
{
    for (int i = 0; i < blocks.size(); ++i)
        if (const ElementTrackBlock* block = blocks.getElement(i); block != nullptr && block->counts())
            block->collectKeyTimes(times);
}

ParameterTrack* ElementTrack::findParameterTrackFor(const qix::Object* variable) const
{
    return castTo<ParameterTrack>(findTimelineTrack(findHoldingTimeline(this), "parameterTracks", variable));
}

void ElementTrack::refreshCustomTracks()
{
    if (!customTracksDirty)
        return;
    customTracksDirty = false;
    const TimelineCue* timeline = findTimelineCueAbove(getOwner());
    const CueTransport* driven = target.transport.get();
    ParameterTrack* intensityTrack =
        castTo<ParameterTrack>(findTimelineTrack(timeline, "parameterTracks", target.intensity.get()));
    ParameterTrack* positionTrack = castTo<ParameterTrack>(
        findTimelineTrack(timeline, "parameterTracks", driven != nullptr ? &driven->position : nullptr));
    const qix::ScopedVolatileTransaction volatileEdit(this);
    customIntensityTrack.set(intensityTrack, true);
    customPositionTrack.set(positionTrack, true);
}

ElementTrack* ElementTrack::findParentTrack() const
{
    return findElementTrackAbove(findHoldingTimeline(this), target.element.get());
}

juce::String ElementTrack::toString() const
{
    if (const Element* element = target.element.get())
        return element->getFriendlyName();
    return Element::toString();
}

juce::String ElementTrack::getDefaultFriendlyName() const
{
    const Element* element = target.element.get();
    if (element == nullptr)
        return "<Disconnected Track>";
    const Element* shown = Element::findElementTreeAncestor(element);
    return "Track " + (shown != nullptr ? shown : element)->getFriendlyName();
}

void ElementTrack::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::WeakPointer<Element>*>(&target.element));
    if (const Element* element = target.element.get())
    {
        const Element* shown = Element::findElementTreeAncestor(element);
        (shown != nullptr ? shown : element)->declareFriendlyNameDependencies(declarator);
    }
    Element::declareFriendlyNameDependencies(declarator);
}

void ElementTrack::update(const FrameInformation& frame)
{
    Element::update(frame);
    // Following the target is the track's own edit: no undo step.
    const qix::ScopedVolatileTransaction volatileEdit(this);
    target.resolve();
    CueTransport* driven = target.transport.get();
    for (int i = 0; i < blocks.size(); ++i)
        if (ElementTrackBlock* block = blocks.getElement(i))
            block->footage.position.targetTransport.set(driven, true);
}

void ElementTrack::loadSingleSpan(qix::ObjectImporter& importer)
{
    const qix::State& stored = importer.getCurrentState();
    const qix::Ref<ElementTrackBlock> made(new ElementTrackBlock());
    {
        const qix::ScopedAssignment loading(*made);
        if (stored.findVariable("position") != nullptr)
            importer.importVariable("position", made->position);
        if (stored.findVariable("length") != nullptr)
            importer.importVariable("length", made->length);
    }
    blocks.append(made.get(), true);
}

bool ElementTrack::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    customTracksDirty = true;
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables
        || (stored->findVariable("position") == nullptr && stored->findVariable("length") == nullptr))
        return Element::load(importer);
    // Older documents gave a track one span of its own.
    const qix::StatePtr trimmed(new qix::State(*stored));
    trimmed->removeVariable("position");
    trimmed->removeVariable("length");
    trimmed->removeVariable("autoLength");
    importer.pushState(trimmed);
    const bool loaded = Element::load(importer);
    importer.popState();
    loadSingleSpan(importer);
    return loaded;
}

void ElementTrack::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &activation && activation.getValue() == qix::ActivationState::inactive)
    {
        // Switching a track off switches its element off, once, on the
        // document's own side.
        if (isDataServiceThread())
        {
            target.resolve();
            if (Element* element = target.element.get())
                setQuietly(element->activation, qix::ActivationState::inactive, false);
        }
    }
    else if (variable == &target)
        customTracksDirty = true;
    Element::variableChanged(variable, origin);
}
} // namespace kavel
