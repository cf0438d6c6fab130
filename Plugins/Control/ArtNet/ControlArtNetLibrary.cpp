#include <Plugins/Control/ArtNet/ControlArtNetLibrary.h>

#include <Plugins/Control/ArtNet/ArtNetDeviceIdentifier.h>

namespace kavel
{
ControlArtNetLibrary::ControlArtNetLibrary()
{
    declare<ArtNetDeviceIdentifier>();
}

ControlArtNetLibrary::~ControlArtNetLibrary()
{
    removeEverything();
}

qix::Library* createControlArtNetLibrary()
{
    return new ControlArtNetLibrary();
}
} // namespace kavel
