// MIDI files: read through the data service and the MIDI format, and played
// frame by frame into the engine's MIDI-files device, whose every message a
// test callback records.

#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Animation/MidiFiles.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/File/FileFormat.h>

#include <qix/core/ExecutionContext.h>
#include <qix/values/AttributedString.h>
#include <qix/values/SuccessStatus.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// 120 beats a minute for the first four beats (2 s), then 60.
constexpr int ticksPerBeat = 960;

int ticksAt(double seconds)
{
    return seconds < 2.0 ? static_cast<int>(seconds * 2.0 * ticksPerBeat)
                         : 4 * ticksPerBeat + static_cast<int>((seconds - 2.0) * ticksPerBeat);
}

void add(juce::MidiMessageSequence& track, const juce::MidiMessage& message, double seconds)
{
    track.addEvent(message, ticksAt(seconds));
}

// Format 1: the tempo track with a note, a track with a controller, a note
// and the last event at 12.5 s, a track whose notes are stored on channel 1.
juce::MidiFile makeSong()
{
    juce::MidiFile song;
    song.setTicksPerQuarterNote(ticksPerBeat);
    juce::MidiMessageSequence tempo, keys, pads;
    add(tempo, juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    add(tempo, juce::MidiMessage::tempoMetaEvent(1000000), 2.0);
    add(tempo, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0.0);
    add(tempo, juce::MidiMessage::noteOff(1, 60), 0.5);
    add(keys, juce::MidiMessage::controllerEvent(2, 7, 64), 0.0);
    add(keys, juce::MidiMessage::noteOn(2, 62, static_cast<juce::uint8>(90)), 0.25);
    add(keys, juce::MidiMessage::noteOff(2, 62), 1.0);
    add(keys, juce::MidiMessage::controllerEvent(2, 7, 0), 12.5);
    add(pads, juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(80)), 1.0);
    add(pads, juce::MidiMessage::noteOff(1, 64), 3.0);
    add(pads, juce::MidiMessage::noteOn(1, 65, static_cast<juce::uint8>(80)), 4.0);
    add(pads, juce::MidiMessage::noteOn(1, 65, static_cast<juce::uint8>(0)), 5.0);
    for (const auto* track : {&tempo, &keys, &pads})
        song.addTrack(*track);
    return song;
}

// Format 0: one track, 4 s long.
juce::MidiFile makeSingleTrackSong()
{
    juce::MidiFile song;
    song.setTicksPerQuarterNote(ticksPerBeat);
    juce::MidiMessageSequence track;
    add(track, juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    add(track, juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0.0);
    add(track, juce::MidiMessage::noteOff(1, 60), 1.0);
    add(track, juce::MidiMessage::tempoMetaEvent(1000000), 2.0);
    add(track, juce::MidiMessage::controllerEvent(1, 1, 5), 4.0);
    song.addTrack(track);
    return song;
}

// The message as "on|off|cc|meta <channel> <number>".
juce::String describe(const juce::MidiMessage& m)
{
    if (m.isMetaEvent())
        return "meta";
    const juce::String where = " " + juce::String(m.getChannel()) + " ";
    if (m.isNoteOn())
        return "on" + where + juce::String(m.getNoteNumber());
    if (m.isNoteOff())
        return "off" + where + juce::String(m.getNoteNumber());
    if (m.isController())
        return "cc" + where + juce::String(m.getControllerNumber());
    return "other";
}

// Every raw message the device hands on.
class RecordingMidiCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput* /*source*/, const juce::MidiMessage& message) override
    {
        messages.push_back(message);
    }

    // The recorded messages but the meta events, described, and forgotten.
    juce::String take()
    {
        juce::StringArray lines;
        for (const auto& m : messages)
            if (!m.isMetaEvent())
                lines.add(describe(m));
        messages.clear();
        return lines.joinIntoString(", ");
    }

    std::vector<juce::MidiMessage> messages;
};

// A folder of files in the data service's own tree of the test.
class MidiFiles : public toolplugintest::ToolPluginTest
{
protected:
    void SetUp() override
    {
        ToolPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-midi-files-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        element = nullptr;
        if (engine.get() != nullptr)
            engine->midiFilesControlDevice.removeMidiInputCallback(&recorded);
        engine = nullptr;
        folder.deleteRecursively();
        ToolPluginTest::TearDown();
    }

    juce::File write(const juce::String& name, const juce::MidiFile& song, int format)
    {
        const juce::File file = folder.getChildFile(name);
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk());
        EXPECT_TRUE(song.writeTo(out, format));
        return file;
    }

    // The file read into its content on the data service's thread.
    qix::Ref<kavel::MidiFile> load(const juce::File& native, bool& loaded)
    {
        qix::Ref<kavel::MidiFile> file(new kavel::MidiFile(native));
        program->dataService.get()->runOnServiceThread([&] { loaded = file->loadContent(); });
        return file;
    }

    static kavel::MidiFileContent* contentOf(const kavel::MidiFile& file)
    {
        kavel::MidiFileContent* content = nullptr;
        file.withContent([&](qix::Object* c) { content = dynamic_cast<kavel::MidiFileContent*>(c); });
        return content;
    }

    // An element under a test engine, loaded and active, playing the content.
    void startPlaying(kavel::MidiFileContent* content)
    {
        engine = toolplugintest::makeByName<kavel::Engine>("Engine");
        ASSERT_NE(engine.get(), nullptr);
        engine->midiFilesControlDevice.addMidiInputCallback(&recorded);
        element = toolplugintest::makeByName<kavel::ReferencedMidiFile>("ReferencedMidiFile");
        ASSERT_NE(element.get(), nullptr);
        element->setOwner(engine.get());
        element->preload(nullptr);
        ASSERT_TRUE(element->activate());
        ASSERT_EQ(element->midiFilesControlDevice.get(), &engine->midiFilesControlDevice);
        element->loadedContent.set(content, true);
        element->contentDirty = false;
    }

    // One frame's step of the transport.
    void moveTo(double position) { element->transport.position.setValue(position, true); }

    juce::File folder;
    qix::Ref<kavel::Engine> engine;
    qix::Ref<kavel::ReferencedMidiFile> element;
    RecordingMidiCallback recorded;
};

TEST_F(MidiFiles, ReadingAFileGivesItsLengthCachedOnTheFileAndTheTransport)
{
    startServices();
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char* name;
        juce::MidiFile song;
        int format;
        int numTracks;
        double length;
    };
    const Case cases[] = {{"song.mid", makeSong(), 1, 3, 12.5}, {"single.mid", makeSingleTrackSong(), 0, 1, 4.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        const qix::Ref<kavel::MidiFile> file = load(write(c.name, c.song, c.format), loaded);
        ASSERT_TRUE(loaded);
        kavel::MidiFileContent* content = contentOf(*file);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->midiFile.getNumTracks(), c.numTracks);
        EXPECT_DOUBLE_EQ(file->length.getValue(), c.length);
        EXPECT_DOUBLE_EQ(content->getLastEventTime(), c.length);

        struct Cached : kavel::FileVariableDeclarator
        {
            void declare(qix::Object& variable) override { variables.push_back(&variable); }
            std::vector<qix::Object*> variables;
        } cached;
        file->declareCacheVariables(cached);
        ASSERT_FALSE(cached.variables.empty());
        EXPECT_EQ(cached.variables.back(), &file->length);
        qix::AttributedString information;
        file->getInformation(information);
        EXPECT_TRUE(information.getValue().getText().contains("Length: " + file->length.toString() + "\n"));

        const auto element = toolplugintest::makeByName<kavel::ReferencedMidiFile>("ReferencedMidiFile");
        ASSERT_NE(element.get(), nullptr);
        element->loadedContent.set(content, true);
        EXPECT_DOUBLE_EQ(element->transport.length.getValue(), c.length);
    }
}

TEST_F(MidiFiles, AFileThatIsNotMidiIsReportedAndGivesNoContent)
{
    const juce::File native = folder.getChildFile("notes.mid");
    ASSERT_TRUE(native.replaceWithText("MThd but not really"));
    const qix::Ref<kavel::MidiFile> file(new kavel::MidiFile(native));
    file->length.setValue(3.0, false);
    kavel::MidiFileFormat format;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::FileFormatInput input(*file, &context);
    EXPECT_TRUE(format.canRead(input));
    EXPECT_EQ(format.read(input), nullptr);
    EXPECT_TRUE(report.contains("notes.mid is not a midi file !")) << report;
    EXPECT_DOUBLE_EQ(file->length.getValue(), 3.0) << "the length stays as it was";
    EXPECT_FALSE(file->loadContent());
    EXPECT_EQ(contentOf(*file), nullptr);
}

TEST_F(MidiFiles, TheConverterMakesAnElementPlayingTheFile)
{
    const qix::Ref<kavel::MidiFile> file(new kavel::MidiFile(write("song.mid", makeSong(), 1)));
    const qix::Ref<qix::Object> made(qix::findClass("MidiFileToReferencedMidiFile")->createObject());
    auto* converter = dynamic_cast<kavel::MidiFileToReferencedMidiFile*>(made.get());
    ASSERT_NE(converter, nullptr);
    EXPECT_TRUE(converter->canConvertTyped(*file));
    qix::OwnedPointer<kavel::ReferencedMidiFile> target;
    qix::ExecutionContext context;
    ASSERT_TRUE(converter->convertTyped(context, *file, target));
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target->file.getTarget(false), file.get());
    EXPECT_TRUE(target->trackToChannel.getValue());
}

// Without engine there is no device: valid until loaded.
TEST_F(MidiFiles, WithoutAnEngineTheElementIsValidOnlyUntilItIsLoaded)
{
    const auto alone = toolplugintest::makeByName<kavel::ReferencedMidiFile>("ReferencedMidiFile");
    ASSERT_NE(alone.get(), nullptr);
    EXPECT_TRUE(alone->trackToChannel.getValue());
    EXPECT_EQ(alone->findTransport(), &alone->transport);
    qix::SuccessStatus status;
    EXPECT_FALSE(alone->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "No selected file");
    alone->file.path.setValue("song.mid", true);
    EXPECT_TRUE(alone->checkValidity(status)) << status.getMessage();
    alone->preload(nullptr);
    ASSERT_TRUE(alone->isLoaded());
    EXPECT_FALSE(alone->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "MidiFilesControlDevice is missing !");
    alone->unload(true);
}

class MidiPlayback : public MidiFiles
{
protected:
    void SetUp() override
    {
        MidiFiles::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        song = new kavel::MidiFileContent();
        juce::MemoryOutputStream bytes;
        ASSERT_TRUE(makeSong().writeTo(bytes, 1));
        juce::MemoryInputStream in(bytes.getData(), bytes.getDataSize(), false);
        ASSERT_TRUE(song->midiFile.readFrom(in, true));
        song->midiFile.convertTimestampTicksToSeconds();
        startPlaying(song.get());
    }

    void TearDown() override
    {
        if (element.get() != nullptr)
        {
            element->deactivateAndUnload();
            element->setOwner(nullptr);
        }
        MidiFiles::TearDown();
        song = nullptr;
    }

    // Steps of a frame from one position to another.
    void play(double from, double to, double step = 0.04)
    {
        for (double p = from; p < to - 1e-12; p += step)
            moveTo(std::min(p + step, to));
    }

    qix::Ref<kavel::MidiFileContent> song;
};

TEST_F(MidiPlayback, PlayingFrameByFrameSendsEveryEventOnceInTrackOrder)
{
    EXPECT_DOUBLE_EQ(element->transport.length.getValue(), 12.5);
    int numEvents = 0;
    for (int t = 0; t < song->midiFile.getNumTracks(); ++t)
        numEvents += song->midiFile.getTrack(t)->getNumEvents();

    // Per frame, the channels (track + 1) never go down.
    size_t before = 0;
    int frames = 0;
    // The last step stops at the end, as a player does: the events at the
    // end go with it.
    for (int k = 1; k <= 313; ++k, ++frames)
    {
        moveTo(std::min(0.04 * k, 12.5));
        int lastChannel = 0;
        for (size_t k = before; k < recorded.messages.size(); ++k)
            if (const juce::MidiMessage& m = recorded.messages[k]; !m.isMetaEvent())
            {
                EXPECT_GE(m.getChannel(), lastChannel) << "frame " << frames;
                lastChannel = m.getChannel();
            }
        before = recorded.messages.size();
    }
    EXPECT_EQ(static_cast<int>(recorded.messages.size()), numEvents) << "each once, those at the end included";
    EXPECT_EQ(describe(recorded.messages[recorded.messages.size() - 2]), "cc 2 7") << "the last one, at 12.5 s";
    EXPECT_TRUE(element->heldNotes.empty());

    // An event at the end of a step goes out with the next step.
    moveTo(0.0);
    recorded.take();
    const double noteTime = song->midiFile.getTrack(1)->getEventTime(1);
    ASSERT_EQ(describe(song->midiFile.getTrack(1)->getEventPointer(1)->message), "on 2 62");
    moveTo(0.04);
    recorded.take();
    play(0.04, noteTime);
    EXPECT_EQ(recorded.take(), "");
    moveTo(noteTime + 0.04);
    EXPECT_EQ(recorded.take(), "on 2 62");
}

TEST_F(MidiPlayback, JumpsAndRewindsReleaseTheHeldNotesAndSendNothing)
{
    play(0.0, 2.0);
    recorded.take();
    ASSERT_EQ(element->heldNotes.size(), 1u) << "the pad note of 1 s";

    // More than a second ahead: nothing sent, the pad released on its own
    // channel (its stored note-off) and on its track's.
    moveTo(4.0);
    EXPECT_EQ(recorded.take(), "off 1 64, off 3 64");
    EXPECT_TRUE(element->heldNotes.empty());
    moveTo(4.04);
    EXPECT_EQ(recorded.take(), "on 3 65") << "play goes on from 4.0";

    // Back to the start: the note of 4.0 has no note-off of its own in the
    // window, so it goes as a velocity-0 note-on on its channel.
    moveTo(0.0);
    EXPECT_EQ(recorded.take(), "off 1 65, off 3 65");
    moveTo(0.04);
    EXPECT_EQ(recorded.take(), "on 1 60, cc 2 7");
    moveTo(0.04);
    EXPECT_EQ(recorded.take(), "") << "no move sends nothing";
}

TEST_F(MidiPlayback, TrackToChannelMapsTracksAndSwitchingItReleases)
{
    play(0.0, 1.04);
    EXPECT_EQ(recorded.take(), "on 1 60, cc 2 7, on 2 62, off 1 60, off 2 62, on 3 64");
    element->trackToChannel.setValue(false, true);
    EXPECT_EQ(recorded.take(), "off 1 64, off 3 64") << "the stored note-off, then the track's channel";
    EXPECT_TRUE(element->heldNotes.empty());
    play(1.04, 4.04);
    EXPECT_EQ(recorded.take(), "off 1 64, on 1 65") << "the events keep their own channels";
}

// A MIDI input's thread feeds the same device while the file plays: every
// message of both arrives.
TEST_F(MidiPlayback, AnInputThreadAndThePlayedFileShareTheDevice)
{
    int numEvents = 0;
    for (int t = 0; t < song->midiFile.getNumTracks(); ++t)
        numEvents += song->midiFile.getTrack(t)->getNumEvents();
    constexpr int numInputMessages = 200;
    kavel::MidiFilesControlDevice& device = engine->midiFilesControlDevice;
    std::thread input([&device] {
        for (int i = 0; i < numInputMessages; ++i)
            device.handleMidiMessage(juce::MidiMessage::controllerEvent(9, 1, i % 128));
    });
    for (int k = 1; k <= 313; ++k)
        moveTo(std::min(0.04 * k, 12.5));
    input.join();
    EXPECT_EQ(static_cast<int>(recorded.messages.size()), numEvents + numInputMessages);
}

// Two note-ons of one note on one track before its note-off: the note-off
// ends both.
TEST_F(MidiPlayback, ANoteOffMatchingTwoHeldNotesRemovesBoth)
{
    const qix::Ref<kavel::MidiFileContent> twice(new kavel::MidiFileContent());
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(4, 70, static_cast<juce::uint8>(90)), 0.1);
    track.addEvent(juce::MidiMessage::noteOn(4, 70, static_cast<juce::uint8>(90)), 0.2);
    track.addEvent(juce::MidiMessage::noteOff(4, 70), 0.3);
    twice->midiFile.addTrack(track);
    element->loadedContent.set(twice.get(), true);
    EXPECT_TRUE(element->heldNotes.empty());
    moveTo(0.0);
    moveTo(0.25);
    EXPECT_EQ(element->heldNotes.size(), 2u);
    moveTo(0.35);
    EXPECT_TRUE(element->heldNotes.empty());
    element->loadedContent.set(song.get(), true);
}

// Tracks from the 17th on have no channel of their own: their events keep
// theirs, and a release goes on that channel only.
TEST_F(MidiPlayback, TracksBeyondTheSixteenthKeepTheirChannels)
{
    const qix::Ref<kavel::MidiFileContent> many(new kavel::MidiFileContent());
    for (int t = 0; t < 17; ++t)
    {
        juce::MidiMessageSequence track;
        if (t == 16)
            track.addEvent(juce::MidiMessage::noteOn(5, 40, static_cast<juce::uint8>(90)), 0.1);
        many->midiFile.addTrack(track);
    }
    element->loadedContent.set(many.get(), true);
    moveTo(0.0);
    recorded.take();
    moveTo(0.1);
    EXPECT_EQ(recorded.take(), "on 5 40");
    moveTo(0.0);
    EXPECT_EQ(recorded.take(), "off 5 40");
    element->loadedContent.set(song.get(), true);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
