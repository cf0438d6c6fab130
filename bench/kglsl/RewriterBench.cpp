// Speed of the rewriting passes, in MB of the unit's source per second: the
// base copy of a whole tree (program generation copies every struct and
// function it instantiates) and the scope-aware copy, beside the parse of the
// same text, which they should outrun.
#include <kglsl/GLSLParser.h>
#include <kglsl/ScopeAwareRewriter.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{

std::string makeRewriterUnit(size_t bytes)
{
    std::string unit;
    for (int i = 0; unit.size() < bytes; ++i)
    {
        const std::string n = std::to_string(i);
        unit += "struct Layer" + n
                + " { vec3 center; float radius; float weights[4];\n"
                  "    float distance(vec3 p) { return length(p - center) - radius; } };\n"
                  "float march"
                + n + "(Layer" + n
                + " layer, vec3 origin, vec3 direction)\n"
                  "{\n"
                  "    float t = 0.0;\n"
                  "    for (int i = 0; i < 64; ++i) {\n"
                  "        float d = layer.distance(origin + direction * t) * layer.weights[i / 16];\n"
                  "        if (d < 1.0e-3) break; else t += d > 0.5 ? d * 0.9 : d;\n"
                  "    }\n"
                  "    return t;\n"
                  "}\n";
    }
    return unit;
}

std::unique_ptr<kglsl::ParseTreeNode> parse(const std::string& text)
{
    std::istringstream input(text);
    kglsl::TokenMap typeNames;
    kglsl::GLSLParser parser(input, &typeNames);
    return parser.parse();
}

template <class Pass>
void copyUnit(benchmark::State& state)
{
    const std::string text = makeRewriterUnit(static_cast<size_t>(state.range(0)));
    const std::unique_ptr<kglsl::ParseTreeNode> tree = parse(text);
    auto* root = dynamic_cast<kglsl::GLSLNode*>(tree.get());
    if (!root)
    {
        state.SkipWithError("the generated unit does not parse");
        return;
    }
    for (auto _ : state)
    {
        Pass pass;
        benchmark::DoNotOptimize(pass.rewrite(root));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void ParseUnit(benchmark::State& state)
{
    const std::string text = makeRewriterUnit(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void CopyUnit(benchmark::State& state)
{
    copyUnit<kglsl::Rewriter>(state);
}

void ScopeAwareCopyUnit(benchmark::State& state)
{
    copyUnit<kglsl::ScopeAwareRewriter>(state);
}

} // namespace

BENCHMARK(ParseUnit)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyUnit)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ScopeAwareCopyUnit)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
