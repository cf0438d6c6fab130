#include <Plugins/Control/Midi/JuceMidiControlDevice.h>

#include <qix/state/ObjectSpace.h>

namespace kavel
{
namespace
{
const juce::String midiFactoryName = "Juce Midi Control";

juce::String replaceIgnoringCase(juce::String text, const juce::String& word, const juce::String& replacement)
{
    for (int at = text.indexOfIgnoreCase(word); at >= 0; at = text.indexOfIgnoreCase(at + replacement.length(), word))
        text = text.replaceSection(at, word.length(), replacement);
    return text;
}

juce::String findPortNamed(const juce::StringArray& portNames, const juce::String& deviceName)
{
    for (const juce::String& portName : portNames)
        if (normalizeMidiPortName(portName) == deviceName)
            return portName;
    return {};
}
} // namespace

JuceMidiControlDeviceIdentifier::JuceMidiControlDeviceIdentifier(const juce::String& inputName,
                                                                 const juce::String& outputName,
                                                                 const juce::String& deviceName)
    : DeviceIdentifier(midiFactoryName), inName(inputName), outName(outputName), name(deviceName)
{
}

juce::String normalizeMidiPortName(const juce::String& portName)
{
    juce::String name = portName;
    for (const char* word : {" i ", " in ", " inp ", " input ", " o ", " out ", " output "})
        name = replaceIgnoringCase(name, word, " ");
    for (const char* word : {"MIDIIN", "MIDIOUT"})
        name = replaceIgnoringCase(name, word, {});
    return name;
}

std::vector<qix::Ref<JuceMidiControlDeviceIdentifier>> listMidiDevices(const juce::StringArray& inputNames,
                                                                       const juce::StringArray& outputNames)
{
    juce::StringArray deviceNames;
    for (const juce::StringArray* ports : {&inputNames, &outputNames})
        for (const juce::String& portName : *ports)
            deviceNames.addIfNotAlreadyThere(normalizeMidiPortName(portName));
    std::vector<qix::Ref<JuceMidiControlDeviceIdentifier>> devices;
    devices.reserve(static_cast<size_t>(deviceNames.size()));
    for (const juce::String& deviceName : deviceNames)
        devices.emplace_back(new JuceMidiControlDeviceIdentifier(findPortNamed(inputNames, deviceName),
                                                                 findPortNamed(outputNames, deviceName),
                                                                 deviceName.replace("/", "-")));
    return devices;
}

std::vector<qix::Ref<JuceMidiControlDeviceIdentifier>> listMidiDevices()
{
    const std::shared_ptr<MidiPortProvider> ports = getMidiPortProvider();
    return listMidiDevices(ports->getInputNames(), ports->getOutputNames());
}

JuceMidiControlDevice::~JuceMidiControlDevice()
{
    closePorts();
}

bool JuceMidiControlDevice::initialize()
{
    const auto* id = qix::Object::castTo<JuceMidiControlDeviceIdentifier>(identifier.get());
    const std::shared_ptr<MidiPortProvider> ports = getMidiPortProvider();
    if (id != nullptr && input == nullptr && id->inName.getValue().isNotEmpty())
    {
        // A port gone since the listing is not found, and stays closed.
        const int index = ports->getInputNames().indexOf(id->inName.getValue());
        if (index >= 0)
            input = ports->openInput(index, *this);
    }
    if (id != nullptr && id->outName.getValue().isNotEmpty())
    {
        const std::lock_guard<std::mutex> guard(outputLock);
        if (output == nullptr)
        {
            const int index = ports->getOutputNames().indexOf(id->outName.getValue());
            if (index >= 0)
                output = ports->openOutput(index);
        }
    }
    if (input != nullptr)
        input->start();

    bool outputOpen = false;
    {
        const std::lock_guard<std::mutex> guard(outputLock);
        outputOpen = output != nullptr;
    }
    if (input == nullptr && !outputOpen)
    {
        setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error}, "no i/o"));
        return false;
    }
    const char* message = input != nullptr ? (outputOpen ? "I/O started" : "Input started") : "Output started";
    setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::success}, message));
    return true;
}

void JuceMidiControlDevice::deinitialize()
{
    closePorts();
    MidiControlDevice::deinitialize();
}

void JuceMidiControlDevice::closePorts()
{
    if (input != nullptr)
    {
        input->stop();
        input.reset();
    }
    const std::lock_guard<std::mutex> guard(outputLock);
    output.reset();
}

void JuceMidiControlDevice::sendMidiMessage(const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard(outputLock);
    if (output != nullptr)
        output->sendNow(message);
}

void JuceMidiControlDevice::handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message)
{
    processMidiMessage(message, source);
}

qix::Ref<Device> JuceMidiControlDeviceFactory::createDevice(const DeviceIdentifier& deviceIdentifier)
{
    if (qix::Object::castTo<JuceMidiControlDeviceIdentifier>(&deviceIdentifier) == nullptr)
        return {};
    qix::ObjectSpace* space = getObjectSpace();
    qix::Class* deviceClass = JuceMidiControlDevice::getStaticClass();
    qix::Ref<qix::Object> made(space != nullptr ? space->createInstance(deviceClass, nullptr)
                                                : deviceClass->createObject(nullptr));
    qix::Ref<Device> device(dynamic_cast<JuceMidiControlDevice*>(made.get()));
    if (device)
        device->identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), true);
    return device;
}

int JuceMidiControlDeviceFactory::getNumDevices() const
{
    return static_cast<int>(listMidiDevices().size());
}

qix::Ref<DeviceIdentifier> JuceMidiControlDeviceFactory::getDeviceIdentifier(int index) const
{
    const auto devices = listMidiDevices();
    if (!juce::isPositiveAndBelow(index, devices.size()))
        return {};
    return qix::Ref<DeviceIdentifier>(devices[static_cast<size_t>(index)].get());
}
} // namespace kavel
