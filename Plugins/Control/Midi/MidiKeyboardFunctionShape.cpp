#include <Plugins/Control/Midi/MidiKeyboardFunctionShape.h>

#include <Plugins/Control/Midi/MidiLinkSources.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <algorithm>

namespace kavel
{
namespace
{
constexpr size_t numNotes = 128;
} // namespace

MidiKeyboardFunctionShape::~MidiKeyboardFunctionShape()
{
    // The device must not call a shape that is gone.
    disconnectFromDevice();
}

void MidiKeyboardFunctionShape::makeTable()
{
    const std::lock_guard<std::mutex> guard(lock);
    notes.assign(numNotes, Note());
    samples.assign(static_cast<size_t>(noteRange.getNoteCount()), 0.0f);
    envelopeTimes = noteEnvelope.getTimes();
    listenedChannel.store(channel.getValue(), std::memory_order_relaxed);
}

void MidiKeyboardFunctionShape::disconnectFromDevice()
{
    if (MidiControlDevice* held = midiDevice.get())
        held->removeMidiInputCallback(this);
}

ControlDevice* MidiKeyboardFunctionShape::findNamedDevice() const
{
    if (ControlDevice* named = device.getControlDevice())
        return named;
    // The engine the shape was loaded into, which its choice may not reach
    // through its owners.
    Engine* engine = getEngine();
    if (engine == nullptr)
        return nullptr;
    const juce::String& name = device.getValue();
    if (name == engine->midiFilesControlDevice.getFriendlyName())
        return &engine->midiFilesControlDevice;
    const DeviceConfiguration* input = engine->configuration.controlInputs.findByName(name);
    return input != nullptr ? dynamic_cast<ControlDevice*>(engine->findDevice(input->getIdentifier())) : nullptr;
}

void MidiKeyboardFunctionShape::connectToDevice()
{
    disconnectFromDevice();
    auto* found = castTo<MidiControlDevice>(findNamedDevice());
    if (found != midiDevice.get())
        midiDevice.set(found, true);
    if (found != nullptr)
        found->addMidiInputCallback(this);
}

bool MidiKeyboardFunctionShape::onPreload()
{
    if (!BufferFunctionShape::onPreload())
        return false;
    makeTable();
    connectToDevice();
    return true;
}

void MidiKeyboardFunctionShape::onUnload()
{
    disconnectFromDevice();
    if (midiDevice.get() != nullptr)
        midiDevice.set(nullptr, true);
    {
        const std::lock_guard<std::mutex> guard(lock);
        notes.clear();
        samples.clear();
    }
    BufferFunctionShape::onUnload();
}

void MidiKeyboardFunctionShape::update(const FrameInformation& frame)
{
    invalidateBuffer();
    BufferFunctionShape::update(frame);
}

void MidiKeyboardFunctionShape::fillBuffer(qix::Float32Buffer& buffer) const
{
    if (!isActive())
        return;
    int low = 0;
    int high = 0;
    noteRange.getRange(low, high);
    const FrameInformation* frame = getFrameInformation();
    const float delta = frame != nullptr ? static_cast<float>(frame->deltaTime.getValue()) : 0.0f;
    const ADSREnvelope::Times times = noteEnvelope.getTimes();
    const std::lock_guard<std::mutex> guard(lock);
    envelopeTimes = times;
    listenedChannel.store(channel.getValue(), std::memory_order_relaxed);
    // A range changed while the shape was not active.
    const auto count = static_cast<size_t>(high - low + 1);
    if (samples.size() != count)
        samples.assign(count, 0.0f);
    for (size_t j = 0; j < notes.size(); ++j)
    {
        Note& note = notes[j];
        if (note.state == ADSRState::noteOff)
            continue;
        if (advanceEnvelopePhase(noteEnvelope, note.state, note.time, delta))
        {
            note.velocity = 0.0f;
            note.releaseLevel = 0.0f;
        }
        const int number = static_cast<int>(j);
        if (low <= number && number <= high)
            samples[static_cast<size_t>(number - low)] =
                ADSREnvelope::computeLevel(times, note.state, note.time, note.releaseLevel) * note.velocity;
    }
    buffer.resize(samples.size(), false);
    std::copy(samples.begin(), samples.end(), buffer.getData());
    buffer.changed();
}

void MidiKeyboardFunctionShape::handleIncomingMidiMessage(juce::MidiInput* /*source*/, const juce::MidiMessage& message)
{
    // A note message cut short names no key.
    if (message.getRawDataSize() < 3)
        return;
    const int messageChannel = message.getChannel();
    if (messageChannel != 0 && messageChannel != listenedChannel.load(std::memory_order_relaxed))
        return;
    if (!message.isNoteOnOrOff())
        return;
    const int number = message.getNoteNumber();
    if (number < 0 || number >= static_cast<int>(numNotes))
        return;
    const std::lock_guard<std::mutex> guard(lock);
    if (notes.size() != numNotes)
        return;
    Note& note = notes[static_cast<size_t>(number)];
    if (message.isNoteOn(false))
    {
        // Raw bytes may carry a velocity above 7 bits.
        const int velocity = std::min(static_cast<int>(message.getVelocity()), 127);
        note = {ADSRState::attack, 0.0f, static_cast<float>(velocity) * (1.0f / 127.0f), 0.0f};
        return;
    }
    note.releaseLevel = ADSREnvelope::computeLevel(envelopeTimes, note.state, note.time, note.releaseLevel);
    note.state = ADSRState::release;
    note.time = 0.0f;
}

bool MidiKeyboardFunctionShape::checkValidity(qix::SuccessStatus& result)
{
    if (!BufferFunctionShape::checkValidity(result))
        return false;
    if (!isActive() || device.getValue().isEmpty() || midiDevice.get() != nullptr)
        return true;
    result.setError("is only compatible with MIDI devices");
    return false;
}

void MidiKeyboardFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isActive() && isRenderingServiceThread())
    {
        if (variable == &device)
            connectToDevice();
        else if (variable == &reset || variable == &noteRange)
        {
            disconnectFromDevice();
            makeTable();
            if (MidiControlDevice* held = midiDevice.get())
                held->addMidiInputCallback(this);
        }
    }
    BufferFunctionShape::variableChanged(variable, origin);
}

std::vector<MidiKeyboardFunctionShape::Note> MidiKeyboardFunctionShape::getNotes() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return notes;
}

std::vector<float> MidiKeyboardFunctionShape::getSamples() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return samples;
}
} // namespace kavel
