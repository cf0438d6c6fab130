// Loads arbitrary state text, as configuration files and documents carry it,
// into a standard video output, its identifier, a signal monitor and a video
// output timing; then reads them back: texts, choices and a save. Whatever
// the text says, loading reports and returns, and the output's position stays
// within its range.
//
//   cp -r fuzz/corpus/PluginsControlVideoOutput_VideoOutputStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsControlVideoOutput_VideoOutputStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Control/VideoOutput/ConfigurableVideoOutputDevice.h>
#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace
{
struct VideoOutputFuzzSetup
{
    VideoOutputFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createControlVideoOutputLibrary());
        for (const char* name : {"StandardVideoOutputDevice", "StandardVideoOutputDeviceIdentifier",
                                 "VideoSignalMonitor", "VideoOutputTiming"})
            if (qix::findClass(name) == nullptr)
                std::abort();
        // The monitor choices read the desktop's displays. Read once here, so
        // that the framework's list of caches exists before the handler that
        // empties it is registered, and is still there when the handler runs
        // at exit, as at an application's end.
        kavel::getVideoMonitorAreas();
        std::atexit([] { juce::DeletedAtShutdown::deleteAll(); });
    }
};

void readBack(qix::Object& loaded)
{
    const juce::String shown = loaded.toString();
    const juce::String named = loaded.getFriendlyName();
    const qix::StatePtr saved = loaded.exportToState(false);
    if (saved == nullptr)
        std::abort();
    const juce::String text = saved->toText();
    juce::ignoreUnused(shown, named, text);
}

qix::Ref<qix::Object> loadInto(const char* className, qix::ExecutionContext& context, const qix::State& state)
{
    qix::Ref<qix::Object> loaded(qix::findClass(className)->createObject());
    if (!loaded)
        std::abort();
    loaded->loadFromState(context, state);
    readBack(*loaded);
    return loaded;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VideoOutputFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;

    const qix::Ref<qix::Object> device = loadInto("StandardVideoOutputDevice", context, *state);
    const auto* output = dynamic_cast<const kavel::StandardVideoOutputDevice*>(device.get());
    if (output == nullptr)
        std::abort();
    for (const qix::Integer* coordinate : {&output->position.x, &output->position.y})
        if (coordinate->getValue() < -kavel::StandardVideoOutputDevice::maxCoordinate
            || coordinate->getValue() > kavel::StandardVideoOutputDevice::maxCoordinate)
            std::abort();
    if (const kavel::DeviceIdentifier* identifier = output->getIdentifier())
        readBack(*const_cast<kavel::DeviceIdentifier*>(identifier));
    juce::StringArray choices;
    output->monitor.getChoices(choices);

    loadInto("StandardVideoOutputDeviceIdentifier", context, *state);
    loadInto("VideoSignalMonitor", context, *state);
    loadInto("VideoOutputTiming", context, *state);
    return 0;
}
