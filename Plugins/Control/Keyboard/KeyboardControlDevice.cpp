#include <Plugins/Control/Keyboard/KeyboardControlDevice.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/MTNotification.h>
#include <qix/core/ThreadId.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavel
{
namespace
{
std::array<KeyboardKey, keyboardKeyCount> makeKeyboardKeys()
{
    using juce::KeyPress;
    using platform::HeldKey;
    std::array<KeyboardKey, keyboardKeyCount> keys{};
    const auto offset = [](HeldKey first, int i) { return static_cast<HeldKey>(static_cast<int>(first) + i); };
    int code = 0;
    for (int i = 0; i < 26; ++i)
        keys[code++] = {'A' + i, offset(HeldKey::a, i)};
    for (int i = 0; i < 10; ++i)
        keys[code++] = {'0' + i, offset(HeldKey::digit0, i)};
    const KeyboardKey named[] = {{KeyPress::spaceKey, HeldKey::space},
                                 {KeyPress::escapeKey, HeldKey::escape},
                                 {KeyPress::returnKey, HeldKey::returnKey},
                                 {KeyPress::tabKey, HeldKey::tab},
                                 {KeyPress::deleteKey, HeldKey::deleteKey},
                                 {KeyPress::backspaceKey, HeldKey::backspace},
                                 {KeyPress::insertKey, HeldKey::insert},
                                 {KeyPress::upKey, HeldKey::up},
                                 {KeyPress::downKey, HeldKey::down},
                                 {KeyPress::leftKey, HeldKey::left},
                                 {KeyPress::rightKey, HeldKey::right},
                                 {KeyPress::pageUpKey, HeldKey::pageUp},
                                 {KeyPress::pageDownKey, HeldKey::pageDown},
                                 {KeyPress::homeKey, HeldKey::home},
                                 {KeyPress::endKey, HeldKey::end},
                                 {KeyPress::F1Key, HeldKey::f1},
                                 {KeyPress::F2Key, HeldKey::f2},
                                 {KeyPress::F3Key, HeldKey::f3},
                                 {KeyPress::F4Key, HeldKey::f4},
                                 {KeyPress::F5Key, HeldKey::f5},
                                 {KeyPress::F6Key, HeldKey::f6},
                                 {KeyPress::F7Key, HeldKey::f7},
                                 {KeyPress::F8Key, HeldKey::f8},
                                 {KeyPress::F9Key, HeldKey::f9},
                                 {KeyPress::F10Key, HeldKey::f10},
                                 {KeyPress::F11Key, HeldKey::f11},
                                 {KeyPress::F12Key, HeldKey::f12},
                                 {KeyPress::numberPad0, HeldKey::numberPad0},
                                 {KeyPress::numberPad1, HeldKey::numberPad1},
                                 {KeyPress::numberPad2, HeldKey::numberPad2},
                                 {KeyPress::numberPad3, HeldKey::numberPad3},
                                 {KeyPress::numberPad4, HeldKey::numberPad4},
                                 {KeyPress::numberPad5, HeldKey::numberPad5},
                                 {KeyPress::numberPad6, HeldKey::numberPad6},
                                 {KeyPress::numberPad7, HeldKey::numberPad7},
                                 {KeyPress::numberPad8, HeldKey::numberPad8},
                                 {KeyPress::numberPad9, HeldKey::numberPad9},
                                 {KeyPress::numberPadAdd, HeldKey::numberPadAdd},
                                 {KeyPress::numberPadSubtract, HeldKey::numberPadSubtract},
                                 {KeyPress::numberPadMultiply, HeldKey::numberPadMultiply},
                                 {KeyPress::numberPadDivide, HeldKey::numberPadDivide},
                                 {KeyPress::numberPadSeparator, HeldKey::numberPadSeparator},
                                 {KeyPress::numberPadDecimalPoint, HeldKey::numberPadDecimal}};
    for (const KeyboardKey& key : named)
        keys[code++] = key;
    jassert(code == keyboardKeyCount);
    return keys;
}
} // namespace

const std::array<KeyboardKey, keyboardKeyCount>& getKeyboardKeys()
{
    // The framework's key codes are constants of its library, not of its
    // headers: the table is made on first use.
    static const std::array<KeyboardKey, keyboardKeyCount> keys = makeKeyboardKeys();
    return keys;
}

qix::Class* KeyboardControllerIdentifier::getValueClass() const
{
    return qix::Boolean::getStaticClass();
}

juce::String KeyboardControllerIdentifier::toString() const
{
    const int code = keyCode.getValue();
    if (code < 0 || code >= keyboardKeyCount)
        return "key " + juce::String(code);
    return "key " + juce::KeyPress(getKeyboardKeys()[static_cast<size_t>(code)].juceKeyCode).getTextDescription();
}

void postKeyState(ControlDevice& device, int keyCode, bool held)
{
    device.receiveControllerValue(KeyboardControllerIdentifier(keyCode), qix::Boolean(held));
}

int sweepKeyboard(const platform::HeldKeys& keys, std::bitset<keyboardKeyCount>& states, ControlDevice& device)
{
    using platform::HeldKey;
    const bool modified =
        keys.contains(HeldKey::shift) || keys.contains(HeldKey::control) || keys.contains(HeldKey::alt);
    const auto& table = getKeyboardKeys();
    int changed = 0;
    for (size_t code = 0; code < table.size(); ++code)
    {
        const bool held = !modified && keys.contains(table[code].heldKey);
        if (held == states[code])
            continue;
        states[code] = held;
        postKeyState(device, static_cast<int>(code), held);
        ++changed;
    }
    return changed;
}

// Owns its connection to the server for as long as it runs.
class JuceKeyboardControlDevice::KeyboardThread : public juce::Thread
{
public:
    KeyboardThread(std::unique_ptr<platform::KeyboardState> keyboardState, std::bitset<keyboardKeyCount>& keyStates,
                   ControlDevice& owner)
        : Thread("Keyboard"), keyboard(std::move(keyboardState)), states(keyStates), device(owner)
    {
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            sweepKeyboard(keyboard->read(), states, device);
            wait(sweepIntervalMilliseconds);
            // Views never run on this thread: a queue left for it would only
            // fill up.
            if (qix::MTNotificationCenter* centre = qix::MTNotificationCenter::getInstanceIfExists())
                centre->removeQueue(qix::getCurrentThreadId());
        }
    }

    // Asks the thread to end and wakes it from its pause; true once it has.
    bool stop(int timeoutMilliseconds)
    {
        signalThreadShouldExit();
        notify();
        return waitForThreadToExit(timeoutMilliseconds);
    }

private:
    const std::unique_ptr<platform::KeyboardState> keyboard;
    std::bitset<keyboardKeyCount>& states;
    ControlDevice& device;
};

JuceKeyboardControlDevice::JuceKeyboardControlDevice() = default;

JuceKeyboardControlDevice::JuceKeyboardControlDevice(const DeviceIdentifier& deviceIdentifier)
    : KeyboardControlDevice(deviceIdentifier)
{
}

JuceKeyboardControlDevice::~JuceKeyboardControlDevice()
{
    // The thread reads the states and writes to this device: it ends first,
    // however long it takes.
    if (thread != nullptr)
        thread->stop(-1);
}

bool JuceKeyboardControlDevice::isPolling() const
{
    return thread != nullptr && thread->isThreadRunning();
}

bool JuceKeyboardControlDevice::initialize()
{
    if (thread != nullptr)
    {
        if (!thread->threadShouldExit())
            return true;
        // A thread that did not end at the last stop still writes the
        // states: a second one beside it would race with it.
        if (!thread->stop(stopTimeoutMilliseconds))
        {
            setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error},
                                         "The keyboard thread of the last run has not ended yet"));
            return false;
        }
        thread.reset();
    }
    thread = std::make_unique<KeyboardThread>(std::make_unique<platform::KeyboardState>(), keyStates, *this);
    thread->startThread();
    return ControlDevice::initialize();
}

void JuceKeyboardControlDevice::deinitialize()
{
    bool stopped = true;
    if (thread != nullptr)
    {
        stopped = thread->stop(stopTimeoutMilliseconds);
        if (stopped)
            thread.reset();
    }
    ControlDevice::deinitialize();
    if (!stopped)
    {
        const juce::String message =
            "The keyboard thread did not end within " + juce::String(stopTimeoutMilliseconds) + " ms";
        qix::getCurrentExecutionContext().error(message);
        setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::error}, message));
    }
}
} // namespace kavel
