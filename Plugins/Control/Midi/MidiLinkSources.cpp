#include <Plugins/Control/Midi/MidiLinkSources.h>

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
const MidiControllerIdentifier* midiIdentifierOf(const ControlEvent& event)
{
    return qix::Object::castTo<MidiControllerIdentifier>(event.controllerIdentifier.get());
}

bool isNoteMessage(const MidiControllerIdentifier& id)
{
    const int64_t kind = id.kind.getValue();
    return kind == MidiMessageKind::noteOn || kind == MidiMessageKind::noteOff;
}

bool matchesChannelOption(const qix::Option<qix::PositiveInteger>& option, const MidiControllerIdentifier& id)
{
    const qix::PositiveInteger* wanted = option.getValue();
    return !option.isEnabled() || wanted == nullptr || wanted->getValue() == id.channel.getValue();
}

int velocityOf(const ControlEvent& event)
{
    return static_cast<int>(getNumber(event.value.get()));
}
} // namespace

void MidiEnvelopeMembers::receiveNote(bool noteOn, int noteVelocity)
{
    position.setValue(0.0, true);
    if (noteOn)
    {
        run.releaseLevel = 0.0f;
        run.state = ADSRState::attack;
        velocity.setValue(std::clamp(noteVelocity / 127.0, 0.0, 1.0), true);
        return;
    }
    run.releaseLevel = static_cast<float>(value.getValue());
    run.state = ADSRState::release;
}

void MidiEnvelopeMembers::step(double deltaTime)
{
    if (run.state == ADSRState::noteOff)
        return;
    double time = position.getValue();
    const bool ended = advanceEnvelopePhase(envelope, run.state, time, deltaTime);
    position.setValue(time, true);
    if (ended)
        velocity.setValue(0.0, true);
    const float level = envelope.computeLevel(run.state, static_cast<float>(time), run.releaseLevel);
    value.setValue(std::clamp(static_cast<double>(level) * velocity.getValue(), 0.0, 1.0), true);
}

void MidiEnvelopeMembers::reset()
{
    run = {};
    position.setValue(0.0, true);
    velocity.setValue(0.0, true);
    value.setValue(0.0, true);
}

// --- one note ---------------------------------------------------------------------------

qix::Class* MidiNoteASDRDeviceLinkSource::getValueClass() const
{
    return qix::Percentage::getStaticClass();
}

bool MidiNoteASDRDeviceLinkSource::isSourceOfEvent(const ControlEvent& event) const
{
    const MidiControllerIdentifier* id = midiIdentifierOf(event);
    return id != nullptr && matchesChannelOption(midiChannel, *id) && isNoteMessage(*id)
           && id->controller.getValue() == note.getNoteNumber();
}

void MidiNoteASDRDeviceLinkSource::onControlEvent(const ControlEvent& event)
{
    if (!isSourceOfEvent(event))
        return;
    members().receiveNote(midiIdentifierOf(event)->kind.getValue() == MidiMessageKind::noteOn, velocityOf(event));
}

void MidiNoteASDRDeviceLinkSource::update(const FrameInformation& frame)
{
    members().step(frame.deltaTime.getValue());
    requestLinkHostUpdate(*this);
    DeviceLinkSource::update(frame);
}

void MidiNoteASDRDeviceLinkSource::onDeactivate()
{
    members().reset();
    DeviceLinkSource::onDeactivate();
}

bool MidiNoteASDRDeviceLinkSource::isVariableVisible(const qix::Object* variable) const
{
    return variable != &value && DeviceLinkSource::isVariableVisible(variable);
}

// --- any note of a channel --------------------------------------------------------------

qix::Class* MidiRythmADSRDeviceLinkSource::getValueClass() const
{
    return qix::Percentage::getStaticClass();
}

bool MidiRythmADSRDeviceLinkSource::isSourceOfEvent(const ControlEvent& event) const
{
    const MidiControllerIdentifier* id = midiIdentifierOf(event);
    if (id == nullptr || id->channel.getValue() != channel.getValue())
        return false;
    const int64_t kind = id->kind.getValue();
    if (kind == MidiMessageKind::noteOn)
        return true;
    return kind == MidiMessageKind::noteOff && lastNoteNumber >= 0 && id->controller.getValue() == lastNoteNumber;
}

void MidiRythmADSRDeviceLinkSource::onControlEvent(const ControlEvent& event)
{
    if (!isSourceOfEvent(event))
        return;
    const MidiControllerIdentifier* id = midiIdentifierOf(event);
    const bool noteOn = id->kind.getValue() == MidiMessageKind::noteOn;
    members().receiveNote(noteOn, velocityOf(event));
    if (noteOn)
        lastNoteNumber = id->controller.getValue();
}

void MidiRythmADSRDeviceLinkSource::update(const FrameInformation& frame)
{
    members().step(frame.deltaTime.getValue());
    requestLinkHostUpdate(*this);
    DeviceLinkSource::update(frame);
}

void MidiRythmADSRDeviceLinkSource::onDeactivate()
{
    members().reset();
    DeviceLinkSource::onDeactivate();
}

// --- a range of notes -------------------------------------------------------------------

qix::Class* MidiNoteRangeDeviceLinkSource::getValueClass() const
{
    return qix::Percentage::getStaticClass();
}

bool MidiNoteRangeDeviceLinkSource::isSourceOfEvent(const ControlEvent& event) const
{
    const MidiControllerIdentifier* id = midiIdentifierOf(event);
    if (id == nullptr || !matchesChannelOption(midiChannel, *id) || !isNoteMessage(*id))
        return false;
    if (includeNotesOutOfRange.getValue())
        return true;
    const int number = id->controller.getValue();
    return lowerController.getValue() <= number && number <= higherController.getValue();
}

void MidiNoteRangeDeviceLinkSource::onControlEvent(const ControlEvent& event)
{
    if (!isSourceOfEvent(event))
        return;
    const MidiControllerIdentifier* id = midiIdentifierOf(event);
    const bool noteOn = id->kind.getValue() == MidiMessageKind::noteOn;
    if (noteOn)
        heldNotes.set(new qix::PositiveInteger(id->controller.getValue()),
                      new qix::PositiveInteger7Bits(velocityOf(event)), true);
    else
    {
        const qix::PositiveInteger key(id->controller.getValue());
        heldNotes.remove(&key, true);
    }
    computeValue();
    if (noteOn || !hold.getValue())
        requestLinkHostUpdate(*this);
}

void MidiNoteRangeDeviceLinkSource::computeValue()
{
    const int low = lowerController.getValue();
    const int high = higherController.getValue();
    const double width = std::max(1, high - low);
    const bool weighted = useNoteVelocity.getValue();
    double sum = 0.0;
    double total = 0.0;
    for (const auto& [key, held] : heldNotes.getEntries())
    {
        const double number = getNumber(key);
        const double weight = getNumber(held);
        const double level = number > high ? (notesAboveRangeEqualZero.getValue() ? 0.0 : 1.0)
                                           : std::clamp((number - low) / width, 0.0, 1.0);
        sum += weighted ? level * weight : level;
        total += weight;
    }
    if (weighted)
    {
        if (total != 0.0)
            sum /= total;
    }
    else if (heldNotes.getNumElements() > 0)
        sum /= heldNotes.getNumElements();
    if (std::isfinite(sum))
        value.setValue(std::clamp(sum, 0.0, 1.0), true);
}

void MidiNoteRangeDeviceLinkSource::onDeactivate()
{
    value.setValue(0.0, true);
    heldNotes.clear(true);
    DeviceLinkSource::onDeactivate();
}

bool MidiNoteRangeDeviceLinkSource::isVariableVisible(const qix::Object* variable) const
{
    return variable != &value && DeviceLinkSource::isVariableVisible(variable);
}

void MidiNoteRangeDeviceLinkSource::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(BeingAssigned) && (variable == &lowerController || variable == &higherController))
    {
        setFlag(BeingAssigned);
        if (variable == &higherController)
            lowerController.setValue(std::min(lowerController.getValue(), higherController.getValue()), true);
        else
            higherController.setValue(std::max(higherController.getValue(), lowerController.getValue()), true);
        setFlag(BeingAssigned, false);
    }
    DeviceLinkSource::variableChanged(variable, origin);
}
} // namespace kavel
