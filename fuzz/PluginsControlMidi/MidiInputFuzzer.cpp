// Arbitrary bytes as a MIDI input delivers them, and as port names: the first
// byte chooses. As MIDI, the bytes are cut into messages (a status byte and
// its data bytes, cut short at the end; system exclusive up to its end byte)
// and each goes through a port device and the MIDI-files device, with a
// callback and a keyboard function shape registered, the shape filling its
// samples after each message, and a frame takes what they queued. As port names,
// the bytes are lines of input names, then, after a zero byte, lines of
// output names, and the MIDI factory lists and opens what they give. Whatever
// the bytes, nothing crashes, hangs or leaks, and the listing holds no more
// devices than ports.
//
//   cp -r fuzz/corpus/PluginsControlMidi_MidiInputFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsControlMidi_MidiInputFuzzer -max_len=1024 /some/work/corpus
#include <Plugins/Control/Midi/ControlMidiLibrary.h>
#include <Plugins/Control/Midi/JuceMidiControlDevice.h>
#include <Plugins/Control/Midi/MidiKeyboardFunctionShape.h>
#include <Plugins/Control/Midi/MidiPorts.h>

#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class NamedPorts : public kavel::MidiPortProvider
{
public:
    juce::StringArray getInputNames() override { return inputs; }
    juce::StringArray getOutputNames() override { return outputs; }
    std::unique_ptr<kavel::MidiInputPort> openInput(int index, juce::MidiInputCallback&) override
    {
        return juce::isPositiveAndBelow(index, inputs.size()) ? std::make_unique<Input>() : nullptr;
    }
    std::unique_ptr<kavel::MidiOutputPort> openOutput(int index) override
    {
        return juce::isPositiveAndBelow(index, outputs.size()) ? std::make_unique<Output>() : nullptr;
    }

    juce::StringArray inputs;
    juce::StringArray outputs;

private:
    struct Input : kavel::MidiInputPort
    {
        void start() override {}
        void stop() override {}
    };
    struct Output : kavel::MidiOutputPort
    {
        void sendNow(const juce::MidiMessage&) override {}
    };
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

struct MidiFuzzSetup
{
    MidiFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createControlMidiLibrary());
        kavel::setMidiPortProvider(ports);
        factory = dynamic_cast<kavel::DeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("JuceMidiControlDeviceFactory"));
        if (factory == nullptr)
            std::abort();
        const qix::Ref<qix::Object> made(qix::findClass("Engine")->createObject());
        engine = qix::Ref<kavel::Engine>(dynamic_cast<kavel::Engine*>(made.get()));
        if (!engine)
            std::abort();
        engine->renderingContext.frameInformation.deltaTime.setValue(0.01, false);
    }
    const std::shared_ptr<NamedPorts> ports = std::make_shared<NamedPorts>();
    kavel::DeviceFactory* factory = nullptr;
    // What the keyboard shapes load into, for their frames' time.
    qix::Ref<kavel::Engine> engine;
};

// Port names reach the device as JUCE strings, always well formed: bytes that
// are no UTF-8 are taken one character each, and a zero byte ends a line.
juce::StringArray linesOf(const uint8_t* data, size_t size)
{
    juce::String text;
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (std::find(data, data + size, 0) == data + size
        && juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    else
    {
        text.preallocateBytes(size * 2 + 1);
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString(data[i] != 0 ? static_cast<juce::juce_wchar>(data[i]) : '\n');
    }
    juce::StringArray lines;
    lines.addTokens(text, "\n", {});
    return lines;
}

void fuzzPortNames(MidiFuzzSetup& setup, const uint8_t* data, size_t size)
{
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    setup.ports->inputs = size > 0 ? linesOf(data, split) : juce::StringArray();
    setup.ports->outputs = split + 1 < size ? linesOf(data + split + 1, size - split - 1) : juce::StringArray();
    const int count = setup.factory->getNumDevices();
    if (count > setup.ports->inputs.size() + setup.ports->outputs.size())
        std::abort();
    for (int i = 0; i < count; ++i)
    {
        const qix::Ref<kavel::DeviceIdentifier> id = setup.factory->getDeviceIdentifier(i);
        if (!id)
            std::abort();
        const qix::Ref<kavel::Device> device = setup.factory->createDevice(*id);
        if (!device)
            std::abort();
        device->callInitialize();
        device->callDeinitialize();
    }
    if (setup.factory->getDeviceIdentifier(count))
        std::abort();
}

void fuzzMessages(MidiFuzzSetup& setup, const uint8_t* data, size_t size)
{
    const qix::Ref<kavel::JuceMidiControlDevice> port(
        new kavel::JuceMidiControlDevice(kavel::JuceMidiControlDeviceIdentifier("Fuzz in 1", "", "Fuzz 1")));
    const qix::Ref<kavel::MidiFilesControlDevice> files(new kavel::MidiFilesControlDevice());
    CountingCallback callback;
    port->addMidiInputCallback(&callback);
    files->addMidiInputCallback(&callback);
    const qix::Ref<kavel::MidiKeyboardFunctionShape> keyboard(new kavel::MidiKeyboardFunctionShape());
    keyboard->preload(setup.engine.get());
    if (!keyboard->activate())
        std::abort();
    port->addMidiInputCallback(keyboard.get());
    files->addMidiInputCallback(keyboard.get());
    const kavel::FrameInformation& keyboardFrame = setup.engine->renderingContext.frameInformation;
    // Queued messages are taken only by an initialised device.
    port->initialized.setValue(true, false);
    files->initialized.setValue(true, false);
    size_t at = 0;
    while (at < size)
    {
        size_t length = 1;
        if (data[at] == 0xf0)
        {
            while (at + length < size && data[at + length - 1] != 0xf7)
                ++length;
        }
        else
            length = static_cast<size_t>(juce::MidiMessage::getMessageLengthFromFirstByte(data[at]));
        length = std::min(std::max<size_t>(length, 1), size - at);
        const juce::MidiMessage message(data + at, static_cast<int>(length));
        port->handleIncomingMidiMessage(nullptr, message);
        files->handleMidiMessage(message);
        keyboard->update(keyboardFrame);
        const double level = keyboard->evaluate(static_cast<double>(at % 89) / 88.0);
        if (!(level >= 0.0 && level <= 1.0))
            std::abort();
        at += length;
    }
    kavel::FrameInformation frame;
    frame.update(false);
    port->update(frame);
    files->update(frame);
    port->removeMidiInputCallback(&callback);
    files->removeMidiInputCallback(&callback);
    port->removeMidiInputCallback(keyboard.get());
    files->removeMidiInputCallback(keyboard.get());
    keyboard->deactivateAndUnload();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MidiFuzzSetup setup;
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        fuzzMessages(setup, data + 1, size - 1);
    else
        fuzzPortNames(setup, data + 1, size - 1);
    return 0;
}
