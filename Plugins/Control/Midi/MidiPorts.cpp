#include <Plugins/Control/Midi/MidiPorts.h>

#include <mutex>

namespace kavel
{
namespace
{
juce::StringArray namesOf(const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;
    for (const juce::MidiDeviceInfo& device : devices)
        names.add(device.name);
    return names;
}

class JuceMidiInputPort : public MidiInputPort
{
public:
    explicit JuceMidiInputPort(std::unique_ptr<juce::MidiInput> opened) : input(std::move(opened)) {}
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    const std::unique_ptr<juce::MidiInput> input;
};

class JuceMidiOutputPort : public MidiOutputPort
{
public:
    explicit JuceMidiOutputPort(std::unique_ptr<juce::MidiOutput> opened) : output(std::move(opened)) {}
    void sendNow(const juce::MidiMessage& message) override { output->sendMessageNow(message); }

private:
    const std::unique_ptr<juce::MidiOutput> output;
};

class JuceMidiPortProvider : public MidiPortProvider
{
public:
    juce::StringArray getInputNames() override { return namesOf(juce::MidiInput::getAvailableDevices()); }
    juce::StringArray getOutputNames() override { return namesOf(juce::MidiOutput::getAvailableDevices()); }

    std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override
    {
        const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiInput::getAvailableDevices();
        if (!juce::isPositiveAndBelow(index, devices.size()))
            return {};
        std::unique_ptr<juce::MidiInput> input = juce::MidiInput::openDevice(devices[index].identifier, &callback);
        return input != nullptr ? std::make_unique<JuceMidiInputPort>(std::move(input)) : nullptr;
    }

    std::unique_ptr<MidiOutputPort> openOutput(int index) override
    {
        const juce::Array<juce::MidiDeviceInfo> devices = juce::MidiOutput::getAvailableDevices();
        if (!juce::isPositiveAndBelow(index, devices.size()))
            return {};
        std::unique_ptr<juce::MidiOutput> output = juce::MidiOutput::openDevice(devices[index].identifier);
        return output != nullptr ? std::make_unique<JuceMidiOutputPort>(std::move(output)) : nullptr;
    }
};

std::mutex providerLock;
std::shared_ptr<MidiPortProvider> chosenProvider;
} // namespace

std::shared_ptr<MidiPortProvider> setMidiPortProvider(std::shared_ptr<MidiPortProvider> provider)
{
    const std::lock_guard<std::mutex> guard(providerLock);
    std::swap(provider, chosenProvider);
    return provider;
}

std::shared_ptr<MidiPortProvider> getMidiPortProvider()
{
    {
        const std::lock_guard<std::mutex> guard(providerLock);
        if (chosenProvider != nullptr)
            return chosenProvider;
    }
    return std::make_shared<JuceMidiPortProvider>();
}
} // namespace kavel
