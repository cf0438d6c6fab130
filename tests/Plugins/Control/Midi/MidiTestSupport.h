#pragma once

// The control plug-in with its MIDI module over MIDI ports of the tests'
// own: chosen names, and ports that record what is done to them.

#include "KavelSDK/Device/ControlEventTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"

#include <Plugins/Control/Midi/JuceMidiControlDevice.h>
#include <Plugins/Control/Midi/MidiPorts.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace miditest
{
// What was done to the test ports, in order: "open in 0", "start in 0",
// "stop in 0", "close in 0", "open out 1", "send out 1: 90 3c 64",
// "close out 1".
class PortLog
{
public:
    void add(const juce::String& entry)
    {
        const std::lock_guard<std::mutex> guard(lock);
        entries.add(entry);
    }
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return std::exchange(entries, {});
    }

private:
    std::mutex lock;
    juce::StringArray entries;
};

class TestInputPort : public kavel::MidiInputPort
{
public:
    TestInputPort(std::shared_ptr<PortLog> portLog, int portIndex, juce::MidiInputCallback& portCallback)
        : log(std::move(portLog)), index(portIndex), callback(portCallback)
    {
    }
    ~TestInputPort() override { log->add("close in " + juce::String(index)); }
    void start() override { log->add("start in " + juce::String(index)); }
    void stop() override { log->add("stop in " + juce::String(index)); }

private:
    const std::shared_ptr<PortLog> log;
    const int index;
    // Kept as the framework's port keeps its callback.
    [[maybe_unused]] juce::MidiInputCallback& callback;
};

class TestOutputPort : public kavel::MidiOutputPort
{
public:
    TestOutputPort(std::shared_ptr<PortLog> portLog, int portIndex) : log(std::move(portLog)), index(portIndex) {}
    ~TestOutputPort() override { log->add("close out " + juce::String(index)); }
    void sendNow(const juce::MidiMessage& message) override
    {
        log->add("send out " + juce::String(index) + ": "
                 + juce::String::toHexString(message.getRawData(), message.getRawDataSize()));
    }

private:
    const std::shared_ptr<PortLog> log;
    const int index;
};

// Ports by name; the names may change between two calls, as when a device
// is plugged in or out. A refused port cannot be opened.
class TestMidiPorts : public kavel::MidiPortProvider
{
public:
    juce::StringArray getInputNames() override
    {
        const std::lock_guard<std::mutex> guard(lock);
        return inputs;
    }
    juce::StringArray getOutputNames() override
    {
        const std::lock_guard<std::mutex> guard(lock);
        return outputs;
    }
    std::unique_ptr<kavel::MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!juce::isPositiveAndBelow(index, inputs.size()) || refused.contains(inputs[index]))
            return {};
        log->add("open in " + juce::String(index));
        return std::make_unique<TestInputPort>(log, index, callback);
    }
    std::unique_ptr<kavel::MidiOutputPort> openOutput(int index) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!juce::isPositiveAndBelow(index, outputs.size()) || refused.contains(outputs[index]))
            return {};
        log->add("open out " + juce::String(index));
        return std::make_unique<TestOutputPort>(log, index);
    }

    void setPorts(const juce::StringArray& inputNames, const juce::StringArray& outputNames,
                  const juce::StringArray& refusedNames = {})
    {
        const std::lock_guard<std::mutex> guard(lock);
        inputs = inputNames;
        outputs = outputNames;
        refused = refusedNames;
    }

    const std::shared_ptr<PortLog> log = std::make_shared<PortLog>();

private:
    std::mutex lock;
    juce::StringArray inputs;
    juce::StringArray outputs;
    juce::StringArray refused;
};

// The test ports replace the system's for each test.
class MidiPluginTest : public controltest::ControlPluginTest
{
protected:
    void SetUp() override
    {
        ControlPluginTest::SetUp();
        replaced = kavel::setMidiPortProvider(ports);
    }

    void TearDown() override
    {
        kavel::setMidiPortProvider(replaced);
        ControlPluginTest::TearDown();
    }

    static kavel::DeviceFactory* midiFactory()
    {
        return dynamic_cast<kavel::DeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("JuceMidiControlDeviceFactory"));
    }

    // A device of the MIDI factory for the identifier.
    static qix::Ref<kavel::JuceMidiControlDevice> makeDevice(const juce::String& inName, const juce::String& outName,
                                                             const juce::String& name = "Test")
    {
        const kavel::JuceMidiControlDeviceIdentifier id(inName, outName, name);
        const qix::Ref<kavel::Device> made = midiFactory()->createDevice(id);
        return qix::Ref<kavel::JuceMidiControlDevice>(dynamic_cast<kavel::JuceMidiControlDevice*>(made.get()));
    }

    const std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    std::shared_ptr<kavel::MidiPortProvider> replaced;
};

// Keeps every raw message it is handed, as texts of their bytes.
class RecordingMidiCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage(juce::MidiInput* /*source*/, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard(lock);
        messages.add(juce::String::toHexString(message.getRawData(), message.getRawDataSize()));
    }
    juce::StringArray received()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return messages;
    }

private:
    std::mutex lock;
    juce::StringArray messages;
};
} // namespace miditest
