// Loads arbitrary state text into every concrete class of the device module,
// as saved identifiers, envelopes and device descriptions are loaded from
// documents and configurations; then reads the loaded object back: its text
// form, its friendly name, its equality with a copy and, for controller
// identifiers, whether it matches that copy. Each device class's proxy, as
// the proxy engine space makes it, loads the same text and saves it back.
// Whatever the text says, loading reports and returns.
//
//   cp -r fuzz/corpus/KavelSDK_DeviceStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_DeviceStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Engine/ProxyEngineObjectSpace.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct DeviceFuzzSetup
{
    DeviceFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        // The registry is walked, so that classes the module gains join the run.
        if (const qix::Library* device = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Device"))
            for (qix::Class* c : device->getClasses())
                if (!c->isAbstract())
                    classes.push_back(c);
        if (classes.empty())
            std::abort();
    }
    std::vector<qix::Class*> classes;
    kavel::ProxyEngineObjectSpace proxies;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DeviceFuzzSetup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    for (qix::Class* c : setup.classes)
    {
        const qix::Ref<qix::Object> loaded(c->createObject());
        if (!loaded)
            std::abort();
        loaded->loadFromState(context, *state);
        const juce::String shown = loaded->toString();
        const juce::String named = loaded->getFriendlyName();
        const qix::Ref<qix::Object> copy(loaded->clone());
        if (!copy)
            std::abort();
        // Not required to hold: a loaded real may be NaN.
        const bool same = copy->equals(*loaded);
        if (const auto* id = qix::Object::castTo<kavel::ControllerIdentifier>(loaded.get()))
            if (!kavel::ControllerIdentifier::matches(*id,
                                                      *qix::Object::castTo<kavel::ControllerIdentifier>(copy.get())))
                std::abort();
        juce::ignoreUnused(shown, named, same);

        if (!c->inheritsFrom(kavel::Device::getStaticClass()))
            continue;
        const qix::Ref<qix::Object> proxy(setup.proxies.createInstance(c, nullptr));
        if (!proxy || proxy->getClass() != c)
            std::abort();
        proxy->loadFromState(context, *state);
        const juce::String proxyText = proxy->exportToState(false)->toText();
        const juce::String proxyName = proxy->getFriendlyName();
        juce::ignoreUnused(proxyText, proxyName, proxy->equals(*loaded));
    }
    return 0;
}
