#pragma once

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>

#include <platform/KeyboardState.h>

#include <array>
#include <bitset>
#include <memory>

namespace kavel
{
// The keys the keyboard device polls, by key code 0 to 78: the letters, the
// digits, the editing and cursor keys, F1 to F12 and the number pad.
inline constexpr int keyboardKeyCount = 79;

struct KeyboardKey
{
    // The framework's code of the key, for its text.
    int juceKeyCode;
    platform::HeldKey heldKey;
};

// Indexed by key code.
const std::array<KeyboardKey, keyboardKeyCount>& getKeyboardKeys();

// One key of the computer keyboard, by key code; its values say whether the
// key is held.
class KeyboardControllerIdentifier : public ControllerIdentifier
{
public:
    KeyboardControllerIdentifier() = default;
    explicit KeyboardControllerIdentifier(int code) : keyCode(code) {}

    qix::PositiveInteger keyCode;

    qix::Class* getValueClass() const override;
    // "key " and the framework's description of the key: "key A", "key F1".
    juce::String toString() const override;

    QIX_CLASS(KeyboardControllerIdentifier, ControllerIdentifier, .members = {{QIX_MEMBER(keyCode)}})
};

class KeyboardControlDevice : public ControlDevice
{
public:
    KeyboardControlDevice() = default;
    explicit KeyboardControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    QIX_CLASS(KeyboardControlDevice, ControlDevice, .abstract = true,
              .attributes = {{"controllerIdentifier", "KeyboardControllerIdentifier"}})
};

// While initialised, a thread of its own reads the keyboard every 20 ms,
// whichever window has the focus, and queues one value per key that changed.
// A key held together with Shift, Control or Alt counts as released. The
// key states outlive a stop, so a new start reports only what changed
// meanwhile.
class JuceKeyboardControlDevice : public KeyboardControlDevice
{
public:
    JuceKeyboardControlDevice();
    explicit JuceKeyboardControlDevice(const DeviceIdentifier& deviceIdentifier);
    ~JuceKeyboardControlDevice() override;

    // A second call while the thread runs keeps that thread.
    bool initialize() override;
    // Asks the thread to end and waits for it; one that does not end in time
    // is reported and kept until the device goes.
    void deinitialize() override;

    // Whether a thread polls now.
    bool isPolling() const;

    static constexpr int sweepIntervalMilliseconds = 20;
    static constexpr int stopTimeoutMilliseconds = 200;

private:
    class KeyboardThread;

    std::bitset<keyboardKeyCount> keyStates;
    std::unique_ptr<KeyboardThread> thread;

    QIX_CLASS(JuceKeyboardControlDevice, KeyboardControlDevice)
};

// The one keyboard of the machine.
class JuceKeyboardControlDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(JuceKeyboardControlDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "KeyboardControlDevice"},
                             {"deviceClass", "JuceKeyboardControlDevice"},
                             {"deviceIdentifier", "\"Keyboard\""}})
};

// Queues the key's new state on the device.
void postKeyState(ControlDevice& device, int keyCode, bool held);

// Compares one reading of the keyboard with the states and posts each key
// that changed, in key-code order; answers how many did. Allocates nothing
// when no key changed.
int sweepKeyboard(const platform::HeldKeys& keys, std::bitset<keyboardKeyCount>& states, ControlDevice& device);
} // namespace kavel
