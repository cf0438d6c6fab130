#include <Plugins/Control/ControlLibrary.h>

#include <Plugins/Control/ArtNet/ControlArtNetLibrary.h>
#include <Plugins/Control/Clock/ControlClockLibrary.h>
#include <Plugins/Control/Dmx/ControlDmxLibrary.h>
#include <Plugins/Control/Keyboard/ControlKeyboardLibrary.h>
#include <Plugins/Control/Midi/ControlMidiLibrary.h>
#include <Plugins/Control/Network/ControlNetworkLibrary.h>
#include <Plugins/Control/NullDevices.h>
#include <Plugins/Control/Osc/ControlOscLibrary.h>
#include <Plugins/Control/PJLink/ControlPJLinkLibrary.h>
#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>

namespace kavel
{
ControlLibrary::ControlLibrary()
{
    addSubLibrary(createControlKeyboardLibrary());
    addSubLibrary(createControlMidiLibrary());
    addSubLibrary(createControlDmxLibrary());
    addSubLibrary(createControlArtNetLibrary());
    addSubLibrary(createControlOscLibrary());
    addSubLibrary(createControlPJLinkLibrary());
    addSubLibrary(createControlClockLibrary());
    addSubLibrary(createControlNetworkLibrary());
    addSubLibrary(createControlVideoOutputLibrary());

    declare<NullAudioDevice>();
    declare<NullVideoInputDevice>();
    declare<NullVideoOutputDevice>();
    declare<NullControlDevice>();
    declare<NullAudioDeviceFactory>();
    declare<NullVideoInputDeviceFactory>();
    declare<NullVideoOutputDeviceFactory>();
    declare<NullControlDeviceFactory>();
}

ControlLibrary::~ControlLibrary()
{
    // The classes go before the sub-registries, unlike the library base's
    // own order.
    for (const char* name : {"NullControlDeviceFactory", "NullVideoOutputDeviceFactory", "NullVideoInputDeviceFactory",
                             "NullAudioDeviceFactory", "NullControlDevice", "NullVideoOutputDevice",
                             "NullVideoInputDevice", "NullAudioDevice"})
        for (qix::Class* classObject : getClasses())
            if (classObject->getName() == name)
            {
                undeclareClass(classObject);
                break;
            }
    for (const char* name : {"VideoOutput", "Network", "Clock", "PJLink", "Osc", "ArtNet", "Dmx", "Midi", "Keyboard"})
        removeSubLibrary(juce::String(name));
    removeEverything();
}

juce::String ControlLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Control devices") : juce::String();
}

PluginLibrary* createControlLibrary()
{
    return new ControlLibrary();
}
} // namespace kavel
