// The state text format on the paths that matter: the short default texts
// that every class declaration parses at start-up, and whole documents
// written and read back. Deep trees must cost in proportion to their size:
// the writer measures a subtree only as far as the line has room.
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <benchmark/benchmark.h>

namespace
{
// A document-like tree: `count` elements, each a tagged list with a name, a
// few numbers and a nested placement.
qix::StatePtr makeDocument(int count)
{
    qix::StatePtr items = new qix::State();
    for (int i = 0; i < count; ++i)
    {
        qix::StatePtr size = new qix::State();
        size->addVariable("width", new qix::State(int64_t(1280 + i)));
        size->addVariable("height", new qix::State(int64_t(720)));
        qix::StatePtr element = new qix::State();
        element->setUid(0x1000u + static_cast<uint64_t>(i));
        element->version = 1;
        element->addVariable("name", new qix::State(juce::String("Element number ") + juce::String(i)));
        element->addVariable("opacity", new qix::State(0.75));
        element->addVariable("enabled", new qix::State(true));
        element->addVariable("size", size);
        qix::StatePtr pointer = new qix::State();
        pointer->setOwnedPointer(element);
        items->addUnnamedVariable(pointer);
    }
    qix::StatePtr root = new qix::State();
    root->addVariable("items", items);
    return root;
}

// A chain `depth` lists deep, each level with a text long enough that no level
// fits on one line.
qix::StatePtr makeChain(int depth)
{
    qix::StatePtr state = new qix::State(int64_t(1));
    for (int i = 0; i < depth; ++i)
    {
        qix::StatePtr level = new qix::State();
        level->addVariable("label", new qix::State(juce::String::repeatedString("x", 40)));
        level->addVariable("child", state);
        state = level;
    }
    return state;
}

void declarationDefaults(benchmark::State& state)
{
    const char* const texts[] = {"0.",
                                 "{p=1,q=1}",
                                 "4352",
                                 "\"\"",
                                 "True",
                                 "{red=0., green=0., blue=0., alpha=1.}",
                                 "{=> {name=\"Window\", bounds={size={width = 1280, height = 720}}}}",
                                 "+oo",
                                 "OwnedVector(Transaction)",
                                 "-> nil"};
    qix::ExecutionContext silent;
    for (auto _ : state)
        for (auto* text : texts)
            benchmark::DoNotOptimize(qix::State::parse(silent, text, "Declaration"));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(texts)));
}
BENCHMARK(declarationDefaults);

void writeDocument(benchmark::State& state)
{
    const auto document = makeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(document->toText());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(writeDocument)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN);

void readDocument(benchmark::State& state)
{
    const auto text = makeDocument(static_cast<int>(state.range(0)))->toText();
    qix::ExecutionContext silent;
    for (auto _ : state)
        benchmark::DoNotOptimize(qix::State::parse(silent, text, "Document"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.getNumBytesAsUTF8()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(readDocument)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oN);

void writeDeepChain(benchmark::State& state)
{
    const auto chain = makeChain(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(chain->toText());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(writeDeepChain)->RangeMultiplier(2)->Range(16, 256)->Complexity(benchmark::oN);
} // namespace
