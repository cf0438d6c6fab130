// Speed of the shader unit's front end over a large generated unit, in MB of
// source per second: the preprocessor alone, and the whole compilation
// (preprocessing, parsing, registration) as the shader library runs it for
// every class's source at each start of an OpenGL context.
#include <kglsl/ShaderLibrary.h>

#include <benchmark/benchmark.h>
#include <qix/core/ExecutionContext.h>

#include <sstream>
#include <string>

namespace
{

const char* const kCommon = "#define PI 3.14159265\n"
                            "#define SQ(x) ((x) * (x))\n"
                            "#define MIX3(a, b, k) mix(a, b, vec3(k))\n"
                            "struct Material { vec3 albedo; float roughness; };\n"
                            "float saturate(float x) { return clamp(x, 0.0, 1.0); }\n";

// A unit of about `bytes` bytes that uses the common unit's macros, defines
// macros of its own and has conditional sections, comments and annotations.
std::string makeDialectUnit(size_t bytes)
{
    std::string unit = "#include \"Common.kglsl\"\n"
                       "#define STEPS 64\n"
                       "#define EPSILON 1.0e-3\n"
                       "#ifndef QUALITY\n#define QUALITY 2\n#endif\n";
    for (int i = 0; unit.size() < bytes; ++i)
    {
        const std::string n = std::to_string(i);
        unit += "// Part " + n
                + " of the generated unit.\n"
                  "struct Layer"
                + n
                + " : Material {\n"
                  "    vec3 center; //$ position\n"
                  "    float radius;\n"
                  "    float distance(vec3 p) { return length(p - center) - radius; }\n"
                  "    vec3 shade(vec3 n, float k) { return MIX3(albedo, vec3(1.0), saturate(SQ(k) * PI)); }\n"
                  "};\n"
                  "#if QUALITY > 1\n"
                  "float march"
                + n + "(Layer" + n
                + " layer, vec3 origin, vec3 direction)\n"
                  "{\n"
                  "    float t = 0.0;\n"
                  "    for (int i = 0; i < STEPS; ++i) {\n"
                  "        float d = layer.distance(origin + direction * t);\n"
                  "        if (d < EPSILON) break;\n"
                  "        t += d * 0.9;\n"
                  "    }\n"
                  "    return t;\n"
                  "}\n"
                  "#else\n"
                  "float march"
                + n + "(Layer" + n
                + " layer, vec3 origin, vec3 direction) { return 0.0; }\n"
                  "#endif\n";
    }
    return unit;
}

void report(benchmark::State& state, size_t bytesPerIteration)
{
    const double bytes = static_cast<double>(bytesPerIteration) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void PreprocessLargeUnit(benchmark::State& state)
{
    const std::string unit = makeDialectUnit(static_cast<size_t>(state.range(0)));
    qix::ExecutionContext silent;
    kglsl::ShaderLibrary library(silent);
    library.addSource("Common.kglsl", kCommon);
    library.loadCommonUnit("Common.kglsl");
    for (auto _ : state)
    {
        kglsl::ShaderUnit scratch("Unit.kglsl", unit);
        const std::string preprocessed = scratch.preprocess(library, unit, true);
        if (preprocessed.empty())
        {
            state.SkipWithError("the preprocessor failed");
            break;
        }
        benchmark::DoNotOptimize(preprocessed.data());
    }
    report(state, unit.size());
}
BENCHMARK(PreprocessLargeUnit)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void CompileLargeUnit(benchmark::State& state)
{
    const std::string unit = makeDialectUnit(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        qix::ExecutionContext silent;
        kglsl::ShaderLibrary library(silent);
        library.addSource("Common.kglsl", kCommon);
        library.addSource("Unit.kglsl", unit);
        library.loadCommonUnit("Common.kglsl");
        kglsl::ShaderUnit* compiled = library.getCompiledUnit("Unit.kglsl");
        if (!compiled || compiled->structs.empty())
        {
            state.SkipWithError("the unit did not compile");
            break;
        }
        benchmark::DoNotOptimize(compiled);
    }
    report(state, unit.size());
}
BENCHMARK(CompileLargeUnit)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

} // namespace
