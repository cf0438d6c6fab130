#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileLoaderElement.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <set>
#include <utility>

namespace kavel
{
// A standard MIDI file read into tracks of events timed in seconds, each
// note-on linked to its note-off where the file has one.
class MidiFileContent : public qix::Object
{
public:
    juce::MidiFile midiFile;

    // The latest event time over all tracks; 0 without events.
    double getLastEventTime() const { return midiFile.getLastTimestamp(); }

    QIX_CLASS(MidiFileContent, Object)
};

// A ".mid" file of the data tree, with its duration kept in the directory
// cache so that it is known before the file is read.
class MidiFile : public DataFile
{
public:
    using DataFile::DataFile;

    qix::Seconds length;

    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    void getInformation(qix::AttributedString& information) const override;

    QIX_CLASS(MidiFile, DataFile, .attributes = {{"fileContent", "MidiFileContent"}, {"extension", "\"mid\""}},
              .members = {{QIX_MEMBER(length)}})
};

// Reads standard MIDI files (formats 0 and 1) through JUCE's reader and its
// tempo map; writes the file's length into the data file.
class MidiFileFormat : public FileFormatOf<MidiFileContent>
{
public:
    juce::StringArray getExtensions() const override { return {"mid"}; }
    bool canRead(FileFormatInput& input) const override;
    qix::Object* read(FileFormatInput& input) const override;

private:
    using Base = FileFormatOf<MidiFileContent>;
    QIX_CLASS(MidiFileFormat, Base)
};

using MidiFileLoaderElement = FileLoaderElement<Tool, MidiFileContent>;

// Plays a MIDI file along its own transport into the engine's MIDI-files
// device: each move of the position sends the events between the previous
// position and the new one, track after track. With `trackToChannel` the
// events of track i go out on channel i + 1 (tracks from the 17th on keep
// their own channels). A jump of more than a second, backwards or nowhere
// sends nothing and releases the sounding notes.
class ReferencedMidiFile : public MidiFileLoaderElement
{
public:
    using Event = juce::MidiMessageSequence::MidiEventHolder;
    // A sounding note: its note-on event in the content, and its track.
    using HeldNote = std::pair<const Event*, int>;

    StandalonePlayableCueTransport transport;
    qix::Boolean trackToChannel{true};

    // Run-time only.
    double lastPosition = 0.0;
    std::set<HeldNote> heldNotes;
    qix::WeakPointer<MidiFilesControlDevice> midiFilesControlDevice;

    // Sends the events of every track timed in [from, to), and those at `to`
    // when `to` is the transport's end.
    void playEvents(double from, double to);
    // Sends a release of each sounding note, on its own channel and on its
    // track's, and forgets them.
    void releaseHeldNotes();

    qix::Object* findTransport() const override { return const_cast<StandalonePlayableCueTransport*>(&transport); }
    bool onPreload() override;
    void onUnload() override;
    void onContentChanged() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(ReferencedMidiFile, Tool,
              .members = {{QIX_MEMBER(transport)},
                          {.name = "file",
                           .member = static_cast<ContentFileReference<MidiFileContent> ReferencedMidiFile::*>(
                               &MidiFileLoaderElement::file),
                           .type = "FileReference(MidiFileContent)"},
                          {QIX_MEMBER(trackToChannel), .attributes = {{"default", "True"}}}})

private:
    void send(const juce::MidiMessage& message);
};

// Offered for the files the MIDI format reads: an element playing the file.
class MidiFileToReferencedMidiFile : public qix::Converter<MidiFile, qix::OwnedPointer<ReferencedMidiFile>>
{
public:
    bool canConvertTyped(const MidiFile& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const MidiFile& source,
                      qix::OwnedPointer<ReferencedMidiFile>& target) const override;
    juce::String toString() const override { return "Reference Midi File"; }

private:
    using Base = qix::Converter<MidiFile, qix::OwnedPointer<ReferencedMidiFile>>;
    QIX_CLASS(MidiFileToReferencedMidiFile, Base)
};
} // namespace kavel
