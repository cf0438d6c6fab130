#include <KavelSDK/Animation/StandalonePlayer.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/Document.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
namespace
{
// The stored entry of the given name when it is of the given kind.
qix::StatePtr findEntry(const qix::State& stored, const char* name, qix::State::Kind kind)
{
    qix::StatePtr entry = stored.findVariable(name);
    return entry != nullptr && entry->getKind() == kind ? entry : nullptr;
}
} // namespace

// --- the player ---------------------------------------------------------------------------

StandalonePlayer::StandalonePlayer()
{
    targetTransport.setOwner(this);
    lookAhead.setOwner(this);
}

uint32_t StandalonePlayer::getTypeColour() const
{
    return Animation::typeColour;
}

void StandalonePlayer::update(const FrameInformation& frame)
{
    const int frameNumber = static_cast<int>(frame.number.getValue());
    if (CueTransport* target = targetTransport.get();
        target != nullptr && target->isPlaying() && target->getLastDrivenFrame() < frameNumber)
    {
        const qix::ScopedVolatileTransaction volatileEdit(target);
        const bool atEnd = target->advanceAlong(parameters, frame.deltaTime.getValue());
        target->drive(target->getState(), lookAhead.predictPosition(0.0), &lookAhead, frameNumber);
        if (atEnd)
            target->setState(AnimationState::finalized, true);
    }
    Element::update(frame);
}

bool StandalonePlayer::checkValidity(qix::SuccessStatus& result)
{
    if (targetTransport.get() == nullptr)
    {
        result.setError("No target transport");
        return false;
    }
    return Element::checkValidity(result);
}

bool StandalonePlayer::onPreload()
{
    CueTransport* target = targetTransport.get();
    if (target == nullptr)
        return false;
    {
        const qix::ScopedVolatileTransaction volatileEdit(&lookAhead);
        lookAhead.transport.set(target, true);
        lookAhead.parameters.set(&parameters, true);
    }
    if (parameters.resetAtPreload.getValue())
        target->setState(AnimationState::ready, true);
    return true;
}

bool StandalonePlayer::onActivate()
{
    CueTransport* target = targetTransport.get();
    if (target == nullptr)
        return false;
    parameters.activate(target);
    return true;
}

void StandalonePlayer::onDeactivate()
{
    if (CueTransport* target = targetTransport.get())
        parameters.deactivate(target);
}

bool StandalonePlayer::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older players kept the play settings on themselves, under flat names.
    if (name == "target" || name == "shape" || name == "transport" || name == "footageLookAhead")
        return true;
    if (name == "shift")
        return importer.importVariable(name, parameters.offset);
    if (name == "in" || name == "out" || name == "playMode" || name == "looping" || name == "deactivateAtEnd"
        || name == "launchMode" || name == "resetAtPreload" || name == "automateTransport")
        if (qix::Object* setting = parameters.getVariableByName(name))
            return importer.importVariable(name, *setting);
    if (name == "footage")
    {
        // A footage's position held the whole player; a footage without one,
        // its play settings.
        const qix::StatePtr footage = qix::pointedOrSelf(importer.getCurrentState().findVariable(name));
        const qix::StatePtr position = footage != nullptr && footage->getKind() == qix::State::Kind::Variables
                                           ? qix::pointedOrSelf(footage->findVariable("position"))
                                           : nullptr;
        if (position == nullptr)
            return importer.importVariable(name, parameters);
        importer.pushState(position);
        const bool loaded = load(importer);
        importer.popState();
        return loaded;
    }
    return Element::loadVariable(importer, name);
}

void StandalonePlayer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isRenderingServiceThread())
    {
        CueTransport* target = targetTransport.get();
        if (origin == &targetTransport)
        {
            const qix::ScopedVolatileTransaction volatileEdit(&lookAhead);
            lookAhead.transport.set(target, true);
        }
        else if (target != nullptr && (origin == &parameters.getIntensityOn() || origin == &parameters.launchMode)
                 && isActive())
            parameters.applyIntensityLaunch(target);
    }
    Element::variableChanged(variable, origin);
}

// --- the transport ------------------------------------------------------------------------

StandalonePlayableCueTransport* StandalonePlayableCueTransport::of(const qix::Object* element)
{
    return element != nullptr ? castTo<StandalonePlayableCueTransport>(element->getVariableByName("transport"))
                              : nullptr;
}

CuePlayParameters* StandalonePlayableCueTransport::getCuePlayParameters() const
{
    StandalonePlayer* played = player.get();
    return played != nullptr ? &played->parameters : nullptr;
}

bool StandalonePlayableCueTransport::isVariableVisible(const qix::Object* variable) const
{
    // The play buttons need something that plays.
    if (variable == &play || variable == &pause || variable == &playing)
        return player.isSet() && AnimationTransport::isVariableVisible(variable);
    return CueTransport::isVariableVisible(variable);
}

void StandalonePlayableCueTransport::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (StandalonePlayer* played = player.get())
    {
        if (origin == &player)
            played->setTargetTransport(this, true);
        if (origin == &length || origin == &player)
        {
            const qix::ScopedVolatileTransaction volatileEdit(&played->parameters);
            played->parameters.targetLength.setValue(length.getValue(), true);
        }
        if (origin == &state)
            played->parameters.onTransportStateChanged(state.getValue(), Element::findElementTreeAncestor(this));
    }
    CueTransport::variableChanged(variable, origin);
}

bool StandalonePlayableCueTransport::isStoredInOlderLayout(const qix::State& stored) const
{
    using Kind = qix::State::Kind;
    if (stored.getKind() != Kind::Variables)
        return false;
    if (findEntry(stored, "pause", Kind::Boolean) != nullptr || findEntry(stored, "looping", Kind::Boolean) != nullptr
        || findEntry(stored, "speed", Kind::Real) != nullptr)
        return true;
    // A transport stored with its player was written in the current layout,
    // whatever version its document was saved by: copies mirrored from such
    // a document load it again.
    if (stored.findVariable("player") != nullptr)
        return false;
    const Document* document = findDocument(this);
    if (document == nullptr)
        return false;
    const int64_t major = document->fileSoftwareVersion.majorVersion.getValue();
    const int64_t minor = document->fileSoftwareVersion.minorVersion.getValue();
    return (major >= 1 && major <= 6) || (major == 7 && minor <= 3);
}

void StandalonePlayableCueTransport::convertOlderLayout(qix::ObjectImporter& importer, const qix::State& stored)
{
    using Kind = qix::State::Kind;
    qix::Seconds storedLength;
    storedLength.setValue(length.getValue(), false);
    if (stored.findVariable("length") != nullptr)
        importer.importVariable("length", storedLength);

    const qix::StatePtr pauseEntry = findEntry(stored, "pause", Kind::Boolean);
    if (pauseEntry == nullptr || pauseEntry->getBoolean())
        setState(AnimationState::paused, true);

    auto* made = new StandalonePlayer();
    CuePlayParameters& played = made->parameters;
    if (stored.findVariable("speed") != nullptr)
        importer.importVariable("speed", played.speed);
    if (stored.findVariable("looping") != nullptr)
        importer.importVariable("looping", played.looping);

    const qix::StatePtr linkEntry = findEntry(stored, "linkWithActivation", Kind::String);
    const juce::String link = linkEntry != nullptr ? linkEntry->getString() : juce::String("linkedWithActivation");
    const qix::StatePtr rewindEntry = findEntry(stored, "rewindOnActivation", Kind::Boolean);
    if (rewindEntry == nullptr || rewindEntry->getBoolean())
    {
        const bool both = link == "bidirectionalLinkedWithActivation";
        if (link == "linkedWithActivation" || both)
            played.launchMode.setValue(AnimationLaunchMode::restartWithActivation);
        if (both)
            played.deactivateAtEnd.setValue(true, false);
    }
    played.targetLength.setValue(storedLength.getValue(), false);
    player.set(made, true);
}

bool StandalonePlayableCueTransport::load(qix::ObjectImporter& importer)
{
    if (const qix::StatePtr stored = importer.getCurrentStatePtr(); stored != nullptr && isStoredInOlderLayout(*stored))
        convertOlderLayout(importer, *stored);
    const bool loaded = CueTransport::load(importer);
    if (StandalonePlayer* played = player.get(); played != nullptr && played->getTargetTransport() != this)
        played->setTargetTransport(this, true);
    return loaded;
}
} // namespace kavel
