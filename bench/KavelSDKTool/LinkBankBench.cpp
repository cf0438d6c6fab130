// One frame's update of a link bank of 10,000 links, each a test source
// holding a value and one Percentage test target, of which none, 10 or all
// are pending: the pending ones are marked before each update. The baseline,
// in the same run, is a plain loop over 10,000 flags that marks the same
// entries, then copies the value of each marked one into its target with
// copyTo and clears its flag. Both report the time per link ("perLink").

#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int bankLinkCount = 10000;

class LinkBankBenchWorld
{
public:
    LinkBankBenchWorld()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new sdktest::SdkModules(new linktest::LinkTestLibrary()));
        bank = new kavel::LinkBank();
        bank->activate();
        bank->links.reserve(bankLinkCount);
        for (int i = 0; i < bankLinkCount; ++i)
        {
            kavel::Link* link = linktest::makeLink({0.0});
            linktest::sourceOf(*link)->feed((i % 100) / 100.0);
            link->pending = false;
            bank->links.append(link, false);
        }
        // The first evaluation of each link makes the holders later ones reuse.
        for (int i = 0; i < bankLinkCount; ++i)
            bank->links[i]->pending = true;
        bank->update(frame);
    }

    ~LinkBankBenchWorld()
    {
        bank = nullptr;
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    // The indexes of `count` links spread over the bank.
    static std::vector<int> spreadIndexes(int count)
    {
        std::vector<int> indexes;
        for (int k = 0; k < count; ++k)
            indexes.push_back(static_cast<int>(static_cast<int64_t>(k) * bankLinkCount / count));
        return indexes;
    }

    qix::Ref<kavel::LinkBank> bank;
    kavel::FrameInformation frame;
};

void reportPerLink(benchmark::State& state)
{
    state.counters["perLink"] =
        benchmark::Counter(static_cast<double>(bankLinkCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LinkBankUpdate(benchmark::State& state)
{
    LinkBankBenchWorld world;
    const std::vector<int> pending = LinkBankBenchWorld::spreadIndexes(static_cast<int>(state.range(0)));
    std::vector<kavel::Link*> marked;
    for (int i : pending)
        marked.push_back(world.bank->links[i]);
    for (auto _ : state)
    {
        for (kavel::Link* link : marked)
            link->pending = true;
        world.bank->update(world.frame);
    }
    for (kavel::Link* link : marked)
        if (link->pending)
            state.SkipWithError("a marked link was not evaluated");
    reportPerLink(state);
}
BENCHMARK(BM_LinkBankUpdate)->Arg(0)->Arg(10)->Arg(bankLinkCount)->Unit(benchmark::kMicrosecond);

// The same values copied into the same targets, behind plain flags.
void BM_PlainFlagLoop(benchmark::State& state)
{
    LinkBankBenchWorld world;
    std::vector<qix::Ref<qix::Percentage>> values;
    std::vector<qix::Object*> targets;
    for (int i = 0; i < bankLinkCount; ++i)
    {
        kavel::Link* link = world.bank->links[i];
        values.emplace_back(new qix::Percentage());
        values.back()->setValue(linktest::sourceOf(*link)->value.getValue(), false);
        targets.push_back(&linktest::targetOf(*link, 0)->driven);
    }
    const std::vector<int> pending = LinkBankBenchWorld::spreadIndexes(static_cast<int>(state.range(0)));
    std::vector<uint8_t> flags(bankLinkCount, 0);
    for (auto _ : state)
    {
        for (int i : pending)
            flags[static_cast<size_t>(i)] = 1;
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i] != 0)
            {
                values[i]->copyTo(*targets[i]);
                flags[i] = 0;
            }
        benchmark::DoNotOptimize(flags.data());
    }
    reportPerLink(state);
}
BENCHMARK(BM_PlainFlagLoop)->Arg(0)->Arg(10)->Arg(bankLinkCount)->Unit(benchmark::kMicrosecond);
} // namespace
