// OSC messages of one and of eight float arguments through the OSC device's
// packet handling into its queue, against oscpack's own parse of the same
// bytes (a ReceivedMessage walk that reads every argument), in one run. The
// device's runs count the queue-lock acquisitions per message from the
// device's message statistics, which count one entry per acquisition.
//
//   build/bench/bench/PluginsControlOsc_bench
#include "common/SharedLibraries.h"

#include <Plugins/Control/Osc/ControlOscLibrary.h>
#include <Plugins/Control/Osc/OscControlDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <oscpack/osc/OscReceivedElements.h>

#include <vector>

namespace
{
void setUpLibraries()
{
    static const bool done = [] {
        benchlibraries::declareTopLibraryOnce("KavelSDK", kavel::createKavelSDKLibrary);
        benchlibraries::declareTopLibraryOnce("Osc", kavel::createControlOscLibrary);
        return true;
    }();
    (void)done;
}

// A message to /fader/1 with that many float arguments.
std::vector<char> makeMessage(int arguments)
{
    std::vector<char> buffer(1024);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    packet << osc::BeginMessage("/fader/1");
    for (int i = 0; i < arguments; ++i)
        packet << 0.125f * static_cast<float>(i + 1);
    packet << osc::EndMessage;
    buffer.resize(packet.Size());
    return buffer;
}

void deviceIntoQueue(benchmark::State& state)
{
    setUpLibraries();
    const std::vector<char> message = makeMessage(static_cast<int>(state.range(0)));
    const qix::Ref<kavel::PackOscControlDevice> device(new kavel::PackOscControlDevice(
        kavel::LocalNetworkAddressDeviceIdentifier("Pack Osc Control", "127.0.0.1", 13000)));
    device->initialized.setValue(true, false);
    kavel::FrameInformation frame;
    const IpEndpointName from;
    int64_t messages = 0;
    for (auto _ : state)
    {
        device->ProcessPacket(message.data(), static_cast<int>(message.size()), from);
        ++messages;
    }
    // After the timed loop: the frame publishes the statistics.
    frame.update(false);
    device->update(frame);
    const auto acquisitions = static_cast<double>(device->messageCountAndRate.count.getValue());
    state.counters["queueLocksPerMessage"] = messages > 0 ? acquisitions / static_cast<double>(messages) : 0.0;
    state.SetItemsProcessed(messages);
}

void oscpackParse(benchmark::State& state)
{
    const std::vector<char> message = makeMessage(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        const osc::ReceivedPacket packet(message.data(), static_cast<osc::osc_bundle_element_size_t>(message.size()));
        const osc::ReceivedMessage parsed(packet);
        float sum = 0.0f;
        for (auto argument = parsed.ArgumentsBegin(); argument != parsed.ArgumentsEnd(); ++argument)
            sum += argument->AsFloat();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(parsed.AddressPattern());
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(deviceIntoQueue)->Arg(1)->Arg(8);
BENCHMARK(oscpackParse)->Arg(1)->Arg(8);
