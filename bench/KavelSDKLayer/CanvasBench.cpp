// Where a canvas value finds its canvas: a value at the bottom of an owner
// chain 20 deep, under a provider of a 1920 x 1080 canvas, converts 1,024
// canvas positions into pixels. Against it in the same run, the baseline: a
// hand-written walk up the same chain with the same run-time type test, and
// the same conversion; and the peer: the conversion alone, on a canvas
// pointer held directly. Goal: findCanvas within 1.5 x of the baseline; the
// peer's ratio says what finding the canvas costs at all.
//
//   taskset -c 3 build/bench-rel/bench/KavelSDKLayer_bench
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <qix/values/Real.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr int chainDepth = 20;
constexpr int positions = 1024;

class BenchCanvasProvider : public qix::Object, public kavel::CanvasProvider
{
public:
    BenchCanvasProvider() { canvas.resolution = {1920.0f, 1080.0f}; }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};

// The provider, then 20 plain objects each owning the next.
struct OwnerChain
{
    OwnerChain()
    {
        qix::Object* owner = &provider;
        for (auto& link : links)
        {
            link.setOwner(owner);
            owner = &link;
        }
        for (int i = 0; i < positions; ++i)
            fractions.emplace_back(static_cast<float>(i) / positions, 1.0f - static_cast<float>(i) / positions);
    }
    const qix::Object& leaf() const { return links.back(); }

    BenchCanvasProvider provider;
    std::array<qix::Real, chainDepth> links;
    std::vector<glm::vec2> fractions;
};

float convertAll(const kavel::Canvas& canvas, const std::vector<glm::vec2>& fractions)
{
    float sum = 0.0f;
    for (const glm::vec2& f : fractions)
    {
        const glm::vec2 pixels = canvas.fromUnitFraction(f, kavel::CanvasUnit::pixels);
        sum += pixels.x + pixels.y;
    }
    return sum;
}

void BM_FindCanvasThenConvert(benchmark::State& state)
{
    const OwnerChain chain;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const glm::vec2& f : chain.fractions)
        {
            const kavel::Canvas& canvas = kavel::CanvasProvider::findCanvas(&chain.leaf());
            const glm::vec2 pixels = canvas.fromUnitFraction(f, kavel::CanvasUnit::pixels);
            sum += pixels.x + pixels.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_FindCanvasThenConvert);

// The same walk written out: the owner's run-time type test at each step.
void BM_HandWrittenWalkThenConvert(benchmark::State& state)
{
    const OwnerChain chain;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const glm::vec2& f : chain.fractions)
        {
            const kavel::Canvas* canvas = &kavel::EmptyCanvas::getInstance();
            for (const qix::Object* c = &chain.leaf(); c != nullptr; c = c->getOwner())
                if (const auto* provider = dynamic_cast<const kavel::CanvasProvider*>(c->getOwner()))
                {
                    if (const kavel::Canvas* found = provider->getCanvas(c))
                        canvas = found;
                    break;
                }
            const glm::vec2 pixels = canvas->fromUnitFraction(f, kavel::CanvasUnit::pixels);
            sum += pixels.x + pixels.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_HandWrittenWalkThenConvert);

void BM_ConvertOnAHeldCanvas(benchmark::State& state)
{
    const OwnerChain chain;
    const kavel::Canvas* held = &chain.provider.canvas;
    for (auto _ : state)
        benchmark::DoNotOptimize(convertAll(*held, chain.fractions));
    state.SetItemsProcessed(state.iterations() * positions);
}
BENCHMARK(BM_ConvertOnAHeldCanvas);
} // namespace
