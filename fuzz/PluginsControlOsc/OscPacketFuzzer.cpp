// Arbitrary bytes as one datagram through the OSC device's packet handling,
// without a socket, then a frame takes what it queued. Whatever the bytes,
// nothing crashes, hangs or leaks; a refused datagram leaves an error status
// that starts with "OSC ", and an accepted one queues no more values than
// the datagram could hold arguments.
//
//   cp -r fuzz/corpus/PluginsControlOsc_OscPacketFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsControlOsc_OscPacketFuzzer -max_len=4096 /some/work/corpus
#include <Plugins/Control/Osc/ControlOscLibrary.h>
#include <Plugins/Control/Osc/OscControlDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <oscpack/ip/IpEndpointName.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct OscFuzzSetup
{
    OscFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createControlOscLibrary());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OscFuzzSetup setup;
    const qix::Ref<kavel::PackOscControlDevice> device(new kavel::PackOscControlDevice(
        kavel::LocalNetworkAddressDeviceIdentifier("Pack Osc Control", "127.0.0.1", 13000)));
    // Queued values are taken only by an initialised device; no thread runs.
    device->initialized.setValue(true, false);
    device->ProcessPacket(reinterpret_cast<const char*>(data), static_cast<int>(size), IpEndpointName());
    const size_t pending = device->describePendingMessages().size();
    // Each queued value takes at least one byte of type tag.
    if (pending > size)
        std::abort();
    kavel::FrameInformation frame;
    frame.update(false);
    device->update(frame);
    if (device->status.getState() != qix::SuccessState::success
        && !device->status.message.getValue().startsWith("OSC "))
        std::abort();
    return 0;
}
