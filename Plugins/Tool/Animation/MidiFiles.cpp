#include <Plugins/Tool/Animation/MidiFiles.h>

#include <KavelSDK/Engine/Engine.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/AttributedString.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kavel
{
namespace
{
// MIDI has sixteen channels: tracks beyond them have none of their own.
constexpr int numMidiChannels = 16;

bool hasTrackChannel(int track)
{
    return track >= 0 && track < numMidiChannels;
}

// The first event of the sequence timed at or after t.
int firstEventAtOrAfter(const juce::MidiMessageSequence& sequence, double t)
{
    const auto* begin = sequence.begin();
    const auto* found = std::lower_bound(
        begin, sequence.end(), t, [](const auto* event, double time) { return event->message.getTimeStamp() < time; });
    return static_cast<int>(found - begin);
}
} // namespace

// --- file --------------------------------------------------------------------------------------

void MidiFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(length);
}

void MidiFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    text.append("Length: ", juce::Font(12.0f, juce::Font::bold));
    text.append(length.toString() + "\n", juce::Font(12.0f));
    information.setValue(text, true);
}

// --- format ------------------------------------------------------------------------------------

bool MidiFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.getFullPathName().isNotEmpty() && input.nativeFile.exists();
}

qix::Object* MidiFileFormat::read(FileFormatInput& input) const
{
    auto content = std::make_unique<MidiFileContent>();
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr || !content->midiFile.readFrom(*stream, true))
    {
        input.getExecutionContext().error(input.fileName + " is not a midi file !");
        return nullptr;
    }
    content->midiFile.convertTimestampTicksToSeconds();
    // The format writes what the directory cache keeps of the file.
    if (auto* file = dynamic_cast<MidiFile*>(const_cast<File*>(&input.file)))
        file->length.setValue(content->getLastEventTime(), true);
    return content.release();
}

// --- element -----------------------------------------------------------------------------------

void ReferencedMidiFile::send(const juce::MidiMessage& message)
{
    if (MidiFilesControlDevice* device = midiFilesControlDevice.get())
        device->handleMidiMessage(message);
}

void ReferencedMidiFile::playEvents(double from, double to)
{
    if (std::abs(to - from) > 1.0 || !(to > from))
    {
        releaseHeldNotes();
        return;
    }
    const MidiFileContent* content = loadedContent.get();
    if (content == nullptr)
        return;
    const bool mapChannels = trackToChannel.getValue();
    // The position never passes the transport's end, which is the last
    // event's time: a step that reaches the end takes the events at the end
    // too, or the file's last events (its final note-offs) would never go.
    const bool reachesEnd = to >= transport.length.getValue();
    const juce::MidiFile& file = content->midiFile;
    for (int track = 0; track < file.getNumTracks(); ++track)
    {
        const juce::MidiMessageSequence& sequence = *file.getTrack(track);
        const int numEvents = sequence.getNumEvents();
        for (int k = firstEventAtOrAfter(sequence, from); k < numEvents; ++k)
        {
            const Event* event = sequence.getEventPointer(k);
            const juce::MidiMessage& message = event->message;
            if (!(message.getTimeStamp() < to || (reachesEnd && message.getTimeStamp() <= to)))
                break;
            if (message.isNoteOn())
                heldNotes.emplace(event, track);
            else if (message.isNoteOff())
                std::erase_if(heldNotes, [&](const HeldNote& held) {
                    const juce::MidiMessage& on = held.first->message;
                    return held.first->noteOffObject == event
                           || (held.second == track && on.getChannel() == message.getChannel()
                               && on.getNoteNumber() == message.getNoteNumber());
                });
            juce::MidiMessage copy(message);
            if (mapChannels && hasTrackChannel(track) && copy.getRawDataSize() > 0 && copy.getRawData()[0] < 0xF0)
                copy.setChannel(track + 1);
            send(copy);
        }
    }
}

void ReferencedMidiFile::releaseHeldNotes()
{
    // Taken out first: a device listener that moves the transport finds
    // nothing left to release.
    const std::set<HeldNote> releasing = std::move(heldNotes);
    heldNotes.clear();
    for (const auto& [on, track] : releasing)
    {
        const int note = on->message.getNoteNumber();
        if (const Event* off = on->noteOffObject)
            send(off->message);
        else
            send(juce::MidiMessage::noteOn(on->message.getChannel(), note, static_cast<juce::uint8>(0)));
        if (hasTrackChannel(track))
            send(juce::MidiMessage::noteOn(track + 1, note, static_cast<juce::uint8>(0)));
    }
}

bool ReferencedMidiFile::onPreload()
{
    if (!MidiFileLoaderElement::onPreload())
        return false;
    midiFilesControlDevice.set(Engine::getMidiFilesControlDevice(this), false);
    return true;
}

void ReferencedMidiFile::onUnload()
{
    midiFilesControlDevice.set(nullptr, false);
    MidiFileLoaderElement::onUnload();
}

void ReferencedMidiFile::onContentChanged()
{
    // The held events belong to the content that goes.
    heldNotes.clear();
    const MidiFileContent* content = loadedContent.get();
    if (content == nullptr)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.length.setValue(content->getLastEventTime(), true);
}

void ReferencedMidiFile::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isActive() && loadedContent.get() != nullptr)
    {
        if (origin == &transport.position)
        {
            const double position = transport.position.getValue();
            playEvents(lastPosition, position);
            lastPosition = position;
        }
        else if (variable == &trackToChannel)
            releaseHeldNotes();
    }
    MidiFileLoaderElement::variableChanged(variable, origin);
}

bool ReferencedMidiFile::checkValidity(qix::SuccessStatus& result)
{
    if (!MidiFileLoaderElement::checkValidity(result))
        return false;
    if (midiFilesControlDevice.get() != nullptr || !isLoaded())
        return true;
    result.setError("MidiFilesControlDevice is missing !");
    return false;
}

// --- converter ---------------------------------------------------------------------------------

bool MidiFileToReferencedMidiFile::canConvertTyped(const MidiFile& source) const
{
    const qix::Class* pointerClass = qix::getOwnedPointerClass(MidiFileContent::getStaticClass());
    return pointerClass != nullptr && source.canAssignToClass(pointerClass);
}

bool MidiFileToReferencedMidiFile::convertTyped(qix::ExecutionContext& /*context*/, const MidiFile& source,
                                                qix::OwnedPointer<ReferencedMidiFile>& target) const
{
    qix::Class* elementClass = ReferencedMidiFile::getStaticClass();
    auto* element = dynamic_cast<ReferencedMidiFile*>(elementClass != nullptr ? elementClass->createObject() : nullptr);
    if (element == nullptr)
        return false;
    target.set(element, true);
    element->file.setFile(const_cast<MidiFile*>(&source));
    return true;
}
} // namespace kavel
