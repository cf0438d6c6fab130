// Dialect-to-GLSL generation of a vertex/fragment pair: with a fresh library
// per iteration (compiling the units and generating every instance), and with
// one library whose instance caches are warm (walking signatures and printing).
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <benchmark/benchmark.h>
#include <qix/ExecutionContext.h>

#include <memory>
#include <sstream>
#include <string>

namespace
{

using namespace kglsl;

const char* const kSource = R"(
struct VertexIn { vec3 position; vec2 uv; };
struct VertexOut { vec4 position; vec2 uv; };
struct FragmentOut { vec4 color; };
interface Modifier { vec4 apply(vec4 c); };
struct Tint : Modifier { vec4 tint; vec4 apply(vec4 c) { return c * tint; } };
struct Gain : Modifier { float gain; vec4 apply(vec4 c) { return c * gain * 1.0 + 0.0; } };
struct Shade {
  Modifier mods[];
  float k;
  vec4 base(vec2 uv) { vec4 c = vec4(uv, 0.0, 1.0); for (int i = 0; i < mods.length; ++i) c = mods[i].apply(c); return c; }
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = base(v.uv) * (k + 2.0 * 3.0); return o; }
};
struct Project { float scale; VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position * scale, 1.0); o.uv = v.uv; return o; } };
)";

size_t generatePair(ShaderLibrary& library)
{
    auto shade = std::make_unique<StructSignature>(library.findStruct("Shade"));
    std::vector<std::unique_ptr<StructSignature>> mods;
    for (int i = 0; i < 4; ++i)
    {
        auto gain = std::make_unique<StructSignature>(library.findStruct(i % 2 ? "Gain" : "Tint"));
        mods.push_back(std::move(gain));
    }
    shade->addStructureArray("mods", std::move(mods));
    ProgramSignature fragment(std::move(shade), false, nullptr, true);
    ProgramSignature vertex(std::make_unique<StructSignature>(library.findStruct("Project")), false, nullptr, true);
    std::ostringstream vertexText;
    std::ostringstream fragmentText;
    library.generateProgram(vertex, VertexStage, vertexText);
    library.generateProgram(fragment, FragmentStage, fragmentText);
    return vertexText.str().size() + fragmentText.str().size();
}

void BM_GenerateWithFreshLibrary(benchmark::State& state)
{
    qix::ExecutionContext context;
    for (auto _ : state)
    {
        ShaderLibrary library(context);
        library.addSource("Shade.kglsl", kSource);
        library.getCompiledUnit("Shade.kglsl");
        benchmark::DoNotOptimize(generatePair(library));
    }
}
BENCHMARK(BM_GenerateWithFreshLibrary);

void BM_GenerateWithWarmCaches(benchmark::State& state)
{
    qix::ExecutionContext context;
    ShaderLibrary library(context);
    library.addSource("Shade.kglsl", kSource);
    library.getCompiledUnit("Shade.kglsl");
    generatePair(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(generatePair(library));
}
BENCHMARK(BM_GenerateWithWarmCaches);

} // namespace
