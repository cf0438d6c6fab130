#include <Plugins/Control/Midi/ControlMidiLibrary.h>

#include <Plugins/Control/Midi/JuceMidiControlDevice.h>

namespace kavel
{
ControlMidiLibrary::ControlMidiLibrary()
{
    declare<JuceMidiControlDeviceIdentifier>();
    declare<JuceMidiControlDevice>();
    declare<JuceMidiControlDeviceFactory>();
    declare<MidiTimeCodeTimeBase>();
}

ControlMidiLibrary::~ControlMidiLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createControlMidiLibrary()
{
    return new ControlMidiLibrary();
}
} // namespace kavel
