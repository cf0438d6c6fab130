#include <Plugins/Control/Midi/ControlMidiLibrary.h>

#include <Plugins/Control/Midi/JuceMidiControlDevice.h>
#include <Plugins/Control/Midi/MidiKeyboardFunctionShape.h>
#include <Plugins/Control/Midi/MidiLinkSources.h>

namespace kavel
{
ControlMidiLibrary::ControlMidiLibrary()
{
    declare<JuceMidiControlDeviceIdentifier>();
    declare<JuceMidiControlDevice>();
    declare<JuceMidiControlDeviceFactory>();
    declare<MidiTimeCodeTimeBase>();
    declare<MidiRythmADSRDeviceLinkSource>();
    declare<MidiNoteASDRDeviceLinkSource>(new MidiNoteASDRDeviceLinkSourceClass());
    declare<MidiNoteRangeDeviceLinkSource>(new MidiNoteRangeDeviceLinkSourceClass());
    declare<MidiKeyboardFunctionShape>();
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
