#include <Plugins/Tool/Animation/CompositeCues.h>

#include <KavelSDK/Animation/AnimationTransport.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
bool isSkipped(const Cue& child)
{
    return child.activation.getValue() == qix::ActivationState::inactive;
}

// Ready and finalized reach every active child the same way in sequences
// and simultaneous cues; answers whether the state was one of those.
bool resetOrFinalize(CompositeCue& composite, int64_t state)
{
    if (state == AnimationState::ready)
    {
        composite.resetCues();
        return true;
    }
    if (state == AnimationState::finalized)
    {
        composite.finalizeCues();
        return true;
    }
    return false;
}
} // namespace

// --- look-aheads --------------------------------------------------------------------------

double SequenceCueTransportLookAhead::predictPosition(double dt) const
{
    const double shifted = DecoratorCueTransportLookAhead::predictPosition(dt) - start;
    // Low bound first: an entry of length 0 stays at 0.
    return std::max(0.0, std::min(shifted, length));
}

double RepeatCueTransportLookAhead::predictPosition(double dt) const
{
    const Cue* inner = cue.get();
    const double innerLength = inner != nullptr ? inner->transport.length.getValue() : 0.0;
    const double source = DecoratorCueTransportLookAhead::predictPosition(dt);
    // Without length there is no repetition to be inside of.
    if (innerLength == 0.0 || !std::isfinite(innerLength) || !std::isfinite(source))
        return 0.0;
    return std::fmod(source, innerLength);
}

// --- sequence -----------------------------------------------------------------------------

const SequenceCueTransportLookAhead* SequenceCue::getEntryLookAhead(int index) const
{
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(index)].get() : nullptr;
}

void SequenceCue::update(const FrameInformation& frame)
{
    const auto count = static_cast<size_t>(std::max(cues.size(), 0));
    while (entries.size() > count)
        entries.pop_back();
    while (entries.size() < count)
        entries.emplace_back(new SequenceCueTransportLookAhead());
    double sum = 0.0;
    for (int i = 0; i < cues.size(); ++i)
    {
        const Cue* child = cues.getElement(i);
        if (child == nullptr || isSkipped(*child))
            continue;
        SequenceCueTransportLookAhead& entry = *entries[static_cast<size_t>(i)];
        const double childLength = child->transport.length.getValue();
        entry.start = sum;
        entry.length = childLength;
        entry.sourceLookAhead.set(transport.getLookAhead(), true);
        sum += childLength;
    }
    transport.length.setValue(sum, true);
    CompositeCue::update(frame);
}

void SequenceCue::applyTransport(int64_t state, double position, int frameNumber)
{
    if (resetOrFinalize(*this, state) || transport.getLookAhead() == nullptr)
        return;
    double sum = 0.0;
    int current = 0;
    for (int i = 0; i < cues.size(); ++i)
    {
        Cue* child = cues.getElement(i);
        if (child == nullptr || isSkipped(*child))
            continue;
        const double childLength = child->transport.length.getValue();
        CueTransportLookAhead* entry =
            i < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(i)].get() : nullptr;
        if (sum > position)
            child->transport.drive(AnimationState::ready, 0.0, entry, frameNumber);
        else if (position >= sum + childLength)
            child->transport.drive(AnimationState::finalized, childLength, entry, frameNumber);
        else
        {
            child->transport.drive(state, position - sum, entry, frameNumber);
            current = i;
        }
        sum += childLength;
    }
    currentCue.setValue(current, true);
}

// --- simultaneous -------------------------------------------------------------------------

void SimultaneousCue::update(const FrameInformation& frame)
{
    CompositeCue::update(frame);
    double longest = 0.0;
    for (int i = 0; i < cues.size(); ++i)
        if (const Cue* child = cues.getElement(i); child != nullptr && !isSkipped(*child))
            longest = std::max(longest, child->transport.length.getValue());
    transport.length.setValue(longest, true);
}

void SimultaneousCue::applyTransport(int64_t state, double position, int frameNumber)
{
    if (resetOrFinalize(*this, state))
        return;
    CueTransportLookAhead* own = transport.getLookAhead();
    if (own == nullptr)
        return;
    for (int i = 0; i < cues.size(); ++i)
    {
        Cue* child = cues.getElement(i);
        if (child == nullptr || isSkipped(*child))
            continue;
        const double childLength = child->transport.length.getValue();
        if (position < childLength)
            child->transport.drive(state, position, own, frameNumber);
        else
            child->transport.drive(AnimationState::finalized, childLength, own, frameNumber);
    }
}

qix::Object* SimultaneousCue::getAnimationFunction(const qix::Object* element) const
{
    for (int i = 0; i < cues.size(); ++i)
        if (const Cue* child = cues.getElement(i))
            if (qix::Object* answer = child->getAnimationFunction(element))
                return answer;
    return nullptr;
}

// --- repeat -------------------------------------------------------------------------------

RepeatCue::RepeatCue() = default;

void RepeatCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    if (const Cue* inner = cue.get())
        inner->getAnimatedElements(selection);
}

bool RepeatCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<Cue>*>(&cue));
    const Cue* inner = cue.get();
    return inner != nullptr && inner->animates(object, deep, declarator);
}

bool RepeatCue::hasEditableLength(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<CueLoopMode*>(&loopMode));
    return loopMode.getValue() == CueLoopMode::totalTime;
}

void RepeatCue::update(const FrameInformation& frame)
{
    if (const Cue* inner = cue.get(); inner != nullptr && loopMode.getValue() == CueLoopMode::repetitions)
        transport.length.setValue(static_cast<double>(repetitions.getValue()) * inner->transport.length.getValue(),
                                  true);
    Cue::update(frame);
}

void RepeatCue::applyTransport(int64_t state, double /*position*/, int frameNumber)
{
    Cue* inner = cue.get();
    if (inner == nullptr)
        return;
    innerLookAhead.sourceLookAhead.set(transport.getLookAhead(), true);
    innerLookAhead.cue.set(inner, true);
    inner->transport.drive(state, innerLookAhead.predictPosition(0.0), &innerLookAhead, frameNumber);
}

bool RepeatCue::checkValidity(qix::SuccessStatus& result)
{
    Cue::checkValidity(result);
    const Cue* inner = cue.get();
    if (inner == nullptr)
    {
        result.setError("Missing inner cue to loop.");
        return false;
    }
    result.set(inner->status.state.getValue(), inner->status.message.getValue());
    return inner->status.state.getValue() == qix::SuccessState::success;
}

juce::String RepeatCue::getDefaultFriendlyName() const
{
    if (const Cue* inner = cue.get())
        return "Repeat (" + inner->getFriendlyName() + ")";
    return Cue::getDefaultFriendlyName();
}

void RepeatCue::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<Cue>*>(&cue));
    if (const Cue* inner = cue.get())
        inner->declareFriendlyNameDependencies(declarator);
    Cue::declareFriendlyNameDependencies(declarator);
}

bool RepeatCue::declareVariableDependencies(const qix::Object* variable,
                                            qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &repetitions)
    {
        declarator.declare(const_cast<CueLoopMode*>(&loopMode));
        const bool editable = Cue::declareVariableDependencies(variable, declarator);
        return editable && loopMode.getValue() == CueLoopMode::repetitions;
    }
    return Cue::declareVariableDependencies(variable, declarator);
}

bool RepeatCue::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "loopMode")
        if (const qix::StatePtr stored = importer.getCurrentState().findVariable(name);
            stored != nullptr && stored->getKind() == qix::State::Kind::String && stored->getString() == "infinite")
            return true;
    return Cue::loadVariable(importer, name);
}

void RepeatCue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &cue)
    {
        // A cue put inside plays once per repetition: its own looping goes.
        if (Cue* inner = cue.get(); inner != nullptr && inner != lastSeenCue.get())
            inner->parameters.looping.setValue(false, true);
        lastSeenCue.set(cue.get(), false);
    }
    Cue::variableChanged(variable, origin);
}
} // namespace kavel
