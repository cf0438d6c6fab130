#include <KavelSDK/Device/KavelSDKDeviceLibrary.h>

#include <KavelSDK/Device/ADSREnvelope.h>
#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Device/VideoOutputDevice.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// The module's classes in catalogue order.
KavelSDKDeviceLibrary::KavelSDKDeviceLibrary()
{
    declare<VideoSignalMode>();
    declare<VideoSignalMonitor>();
    declare<DeviceIdentifier>();
    declare<StringDeviceIdentifier>();
    declare<NetworkAddressDeviceIdentifier>();
    declare<PositiveIntegerDeviceIdentifier>();
    declare<BoardAndChannelDeviceIdentifier>();
    declare<Device>();
    declare<DeviceFactory>();
    declare<SingleDeviceFactory>();
    // Classes initialise once the SDK has joined the top-level library, so
    // the registry sees DeviceFactory first and every factory class after it.
    qix::ClassRegistry::getInstance().addAutoDeclaredSingletons(&DeviceFactories::getInstance());
    declare<PPMVuMeter>();
    declare<AudioDeviceInformation>();
    declare<AudioDeviceChannel>();
    declare<AudioDeviceBufferSize>();
    declare<AudioDeviceSampleRate>();
    declare<AudioDevice>();
    declare<VideoInputDevice>();
    declare<Pixel2dBufferVideoInputDevice>();
    declare<VideoOutputDevice>();
    declare<ControlInputChoice>();
    declare<ControllerIdentifier>();
    declare<DmxControllerIdentifier>();
    declare<ArtNetControllerIdentifier>();
    declare<ArtNetUniverseIdentifier>();
    declare<ControlDevice>();
    declare<ControlEvent>();
    declare<ArtNetControlDevice>();
    declare<NetworkDevice>();
    declare<ClockDevice>();
    declare<ADSREnvelope>();
    declare<ADSRState>();
    declare<MidiNote>();
    declare<MidiNoteRange>();
    declare<MidiControlDevice>();
    declare<MidiMessageKind>();
    declare<MidiControllerIdentifier>();
    declare<MidiFilesControlDevice>();
    declare<DeviceConfiguration>();
    declare<AudioDeviceConfiguration>();
    declare<AudioInputConfiguration>();
    declare<AudioInputChannelChoice>();
    declare<AudioOutputConfiguration>();
    declare<ControlInputConfiguration>();
    declare<ControlInputsConfiguration>();
    declare<VideoInputDeviceConfiguration>();
    declare<VideoInputDeviceChoice>();
    declare<VideoOutputDeviceConfiguration>();
    declare<VideoOutputDeviceChoice>();
    declare<GraphicsWindowChoice>();
    declare<ClockInputConfiguration>();
    declare<ClockInputsConfiguration>();
    declare<ClockInputChoice>();
    declare<NetworkDeviceConfiguration>();
}

KavelSDKDeviceLibrary::~KavelSDKDeviceLibrary()
{
    // The rows after the factory classes, last first.
    while (!getClasses().empty() && getClasses().back() != SingleDeviceFactory::getStaticClass())
        undeclareClass(getClasses().back());
    // Then the factory registry, which goes with this module; the base class
    // removes the first rows.
    if (DeviceFactories* factories = DeviceFactories::getInstanceIfExists())
    {
        if (qix::ClassRegistry* registry = qix::ClassRegistry::getInstanceIfExists())
            registry->removeAutoDeclaredSingletons(factories);
        // Not attached to a class registry: nobody else deletes it.
        if (DeviceFactories::getInstanceIfExists() == factories)
            delete factories;
    }
    removeEverything();
}

qix::Library* createKavelSDKDeviceLibrary()
{
    return new KavelSDKDeviceLibrary();
}
} // namespace kavel
