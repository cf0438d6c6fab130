// One frame's update of 1000 parameter tools of a bank, each a
// ParameterTool(Percentage) marked for an apply and driving one Percentage
// through a parameter target: without modifiers, and with one active test
// modifier. The baseline, in the same run, is a plain loop copying the same
// values into the same percentages with copyTo. Times are per tool.

#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"

#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
constexpr int toolCount = 1000;

class ParameterBenchWorld
{
public:
    explicit ParameterBenchWorld(bool withModifier)
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules(new linktest::LinkTestLibrary()));
        kavel::PluginLibrary* plugin = kavel::createToolLibrary();
        plugin->initialize();
        top.addSubLibrary(plugin);
        qix::Class* toolClass = qix::findClass("ParameterTool(Percentage)");
        if (toolClass == nullptr)
            std::abort();
        bank = new kavel::ParameterBank();
        for (int i = 0; i < toolCount; ++i)
        {
            auto* tool = dynamic_cast<kavel::ParameterTool*>(toolClass->createObject());
            if (tool == nullptr || tool->getValue() == nullptr)
                std::abort();
            auto* value = dynamic_cast<qix::Percentage*>(tool->getValue());
            value->setValue((i % 100) / 100.0, false);
            if (withModifier)
                linktest::addModifier(tool->modifiers, 0.0)->recording = false;
            driven.emplace_back(new qix::Percentage());
            auto* target = new kavel::ParameterLinkTarget();
            target->target.set(driven.back().get(), false);
            tool->targets.append(target, false);
            bank->parameters.append(tool, false);
        }
    }

    ~ParameterBenchWorld()
    {
        bank = nullptr;
        driven.clear();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (auto* plugin = dynamic_cast<kavel::PluginLibrary*>(top.findSubLibrary("Tool")))
        {
            static_cast<qix::Library*>(plugin)->deinitialize();
            plugin->deinitialize();
            top.removeSubLibrary(plugin);
        }
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    // Every tool marked, as a written value marks it, then updated.
    void updateAll()
    {
        for (int i = 0; i < toolCount; ++i)
        {
            kavel::ParameterTool* tool = bank->parameters[i];
            tool->pending = true;
            tool->update(frame);
        }
    }

    qix::Ref<kavel::ParameterBank> bank;
    std::vector<qix::Ref<qix::Percentage>> driven;
    kavel::FrameInformation frame;
};

void setPerTool(benchmark::State& state)
{
    state.counters["perTool"] = benchmark::Counter(
        static_cast<double>(toolCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runTools(benchmark::State& state, bool withModifier)
{
    ParameterBenchWorld world(withModifier);
    // The first apply makes the holders that later ones reuse.
    world.updateAll();
    for (auto _ : state)
        world.updateAll();
    setPerTool(state);
}

void BM_UpdateWithoutModifiers(benchmark::State& state)
{
    runTools(state, false);
}
BENCHMARK(BM_UpdateWithoutModifiers)->Unit(benchmark::kMicrosecond);

void BM_UpdateWithOneModifier(benchmark::State& state)
{
    runTools(state, true);
}
BENCHMARK(BM_UpdateWithOneModifier)->Unit(benchmark::kMicrosecond);

// The same values copied straight into the same percentages.
void BM_PlainCopyToTargets(benchmark::State& state)
{
    ParameterBenchWorld world(false);
    std::vector<qix::Object*> values;
    for (int i = 0; i < toolCount; ++i)
        values.push_back(world.bank->parameters[i]->getValue());
    for (auto _ : state)
        for (int i = 0; i < toolCount; ++i)
            values[static_cast<size_t>(i)]->copyTo(*world.driven[static_cast<size_t>(i)]);
    setPerTool(state);
}
BENCHMARK(BM_PlainCopyToTargets)->Unit(benchmark::kMicrosecond);
} // namespace
