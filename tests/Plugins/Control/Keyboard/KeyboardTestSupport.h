#pragma once

// The control plug-in with its keyboard module, and the keyboard device as
// the device model makes it: through its factory.

#include "KavelSDK/Device/ControlEventTestSupport.h"
#include "Plugins/Control/ControlPluginTestSupport.h"

#include <Plugins/Control/Keyboard/KeyboardControlDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>

namespace keyboardtest
{
class KeyboardPluginTest : public controltest::ControlPluginTest
{
protected:
    void TearDown() override
    {
        recorder.stopObservingAll();
        if (device)
            device->callDeinitialize();
        device = {};
        ControlPluginTest::TearDown();
    }

    static kavel::DeviceFactory* keyboardFactory()
    {
        return dynamic_cast<kavel::DeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("JuceKeyboardControlDeviceFactory"));
    }

    // The factory's one device, observed by the recorder, not initialised.
    void makeDevice()
    {
        kavel::DeviceFactory* factory = keyboardFactory();
        ASSERT_NE(factory, nullptr);
        const qix::Ref<kavel::DeviceIdentifier> id = factory->getDeviceIdentifier(0);
        ASSERT_TRUE(id);
        const qix::Ref<kavel::Device> made = factory->createDevice(*id);
        device =
            qix::Ref<kavel::JuceKeyboardControlDevice>(dynamic_cast<kavel::JuceKeyboardControlDevice*>(made.get()));
        ASSERT_TRUE(device);
        recorder.observe(device.get());
    }

    void nextFrame()
    {
        frame.update(false);
        device->update(frame);
    }

    std::vector<devicetest::ReceivedControlEvent> received() const { return devicetest::readControlEvents(recorder); }

    static juce::String keyText(int keyCode) { return kavel::KeyboardControllerIdentifier(keyCode).toString(); }
    static juce::String heldText(bool held) { return qix::Boolean(held).toString(); }

    kavel::FrameInformation frame;
    qix::Ref<kavel::JuceKeyboardControlDevice> device;
    devicetest::ControlEventRecorder recorder;
};
} // namespace keyboardtest
