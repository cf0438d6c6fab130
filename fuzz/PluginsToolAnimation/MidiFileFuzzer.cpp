// Arbitrary bytes as a ".mid" file read through the MIDI format, then played
// over a few windows (frame steps, a jump, a rewind, a switch of
// trackToChannel) into a MIDI-files device with a callback registered.
// Our code neither crashes, hangs nor leaks; a file the reader refuses is
// reported as no MIDI file, and every release leaves no note held.
//
//   cp -r fuzz/corpus/PluginsToolAnimation_MidiFileFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsToolAnimation_MidiFileFuzzer -max_len=4096 /some/work/corpus
#include <Plugins/Tool/Animation/MidiFiles.h>
#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
struct MidiFileFuzzSetup
{
    MidiFileFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createToolAnimationLibrary());
        native = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-midi-fuzz-" + juce::String(juce::Time::currentTimeMillis()) + ".mid");
    }
    ~MidiFileFuzzSetup() { native.deleteFile(); }
    juce::File native;
};

class CountingCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        bytes += message.getRawDataSize();
    }
    int64_t bytes = 0;
};

void expectNothingHeld(const kavel::ReferencedMidiFile& element)
{
    if (!element.heldNotes.empty())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MidiFileFuzzSetup setup;
    if (size == 0 || !setup.native.replaceWithData(data, size))
        return 0;
    const qix::Ref<kavel::MidiFile> file(new kavel::MidiFile(setup.native));
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::FileFormatInput input(*file, &context);
    const kavel::MidiFileFormat format;
    const qix::Ref<qix::Object> read(format.read(input));
    auto* content = dynamic_cast<kavel::MidiFileContent*>(read.get());
    if (content == nullptr)
    {
        if (!report.contains(setup.native.getFileName() + " is not a midi file !"))
            std::abort();
        return 0;
    }
    const double length = file->length.getValue();
    if (length != content->getLastEventTime())
        std::abort();

    const qix::Ref<kavel::MidiFilesControlDevice> device(new kavel::MidiFilesControlDevice());
    CountingCallback callback;
    device->addMidiInputCallback(&callback);
    {
        const qix::Ref<kavel::ReferencedMidiFile> element(new kavel::ReferencedMidiFile());
        element->preload(nullptr);
        if (!element->activate())
            std::abort();
        element->midiFilesControlDevice.set(device.get(), false);
        element->loadedContent.set(content, true);
        element->contentDirty = false;
        const auto moveTo = [&](double p) { element->transport.position.setValue(p, true); };
        // Frame steps over the first two seconds and the last, then a jump,
        // a switch of the channels and a rewind.
        for (int k = 1; k <= 50; ++k)
            moveTo(0.04 * k);
        for (int k = 0; k <= 25; ++k)
            moveTo(std::max(0.0, length - 1.0) + 0.04 * k);
        moveTo(0.5);
        expectNothingHeld(*element);
        moveTo(0.9);
        element->trackToChannel.setValue(false, true);
        expectNothingHeld(*element);
        moveTo(1.3);
        moveTo(0.0);
        expectNothingHeld(*element);
        element->deactivateAndUnload();
    }
    device->removeMidiInputCallback(&callback);
    return 0;
}
