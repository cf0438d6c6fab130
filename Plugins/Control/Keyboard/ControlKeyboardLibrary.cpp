#include <Plugins/Control/Keyboard/ControlKeyboardLibrary.h>

#include <Plugins/Control/Keyboard/KeyboardControlDevice.h>

namespace kavel
{
ControlKeyboardLibrary::ControlKeyboardLibrary()
{
    declare<KeyboardControllerIdentifier>();
    declare<KeyboardControlDevice>();
    declare<JuceKeyboardControlDevice>();
    declare<JuceKeyboardControlDeviceFactory>();
}

ControlKeyboardLibrary::~ControlKeyboardLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createControlKeyboardLibrary()
{
    return new ControlKeyboardLibrary();
}
} // namespace kavel
