#include <KavelSDK/Device/KavelSDKDeviceLibrary.h>

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/DeviceIdentifier.h>

namespace kavel
{
// The module's classes in catalogue order.
KavelSDKDeviceLibrary::KavelSDKDeviceLibrary()
{
    declare<DeviceIdentifier>();
    declare<StringDeviceIdentifier>();
    declare<NetworkAddressDeviceIdentifier>();
    declare<PositiveIntegerDeviceIdentifier>();
    declare<BoardAndChannelDeviceIdentifier>();
    declare<ControlInputChoice>();
    declare<ControllerIdentifier>();
    declare<DmxControllerIdentifier>();
    declare<ArtNetControllerIdentifier>();
    declare<ArtNetUniverseIdentifier>();
    declare<MidiMessageKind>();
    declare<MidiControllerIdentifier>();
}

KavelSDKDeviceLibrary::~KavelSDKDeviceLibrary()
{
    removeEverything();
}

qix::Library* createKavelSDKDeviceLibrary()
{
    return new KavelSDKDeviceLibrary();
}
} // namespace kavel
