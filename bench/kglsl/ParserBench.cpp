// Parse speed of the dialect parser (lexer, LR driver and tree builder) over
// a large generated unit, in MB of source per second.
#include <kglsl/GLSLParser.h>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace
{

// A unit of about `bytes` bytes: structs with base types and member functions,
// uniforms, and functions with loops, branches and expressions of every kind.
std::string makeParserUnit(size_t bytes)
{
    std::string unit = "precision highp float;\nuniform mat4 viewProjection;\nin vec3 position;\nout vec4 fragColor;\n"
                       "interface Shape { float distance(vec3 p); };\n";
    for (int i = 0; unit.size() < bytes; ++i)
    {
        const std::string n = std::to_string(i);
        unit += "struct Sphere" + n
                + " : Shape {\n"
                  "    vec3 center; float radius; vec3 colors[4];\n"
                  "    float distance(vec3 p) { return length(p - center) - radius; }\n"
                  "    vec3 shade(in vec3 n, const float k) { return colors[int(k) % 4] * max(dot(n, vec3(0.0, 1.0, "
                  "0.0)), 0.0); }\n"
                  "};\n"
                  "uniform Sphere"
                + n + " sphere" + n
                + ";\n"
                  "layout(std140) uniform Block"
                + n + " { vec4 tint; float gain[2]; } block" + n
                + ";\n"
                  "float march"
                + n
                + "(vec3 origin, vec3 direction, out int steps)\n"
                  "{\n"
                  "    float t = 0.0, d;\n"
                  "    for (steps = 0; steps < 64; ++steps) {\n"
                  "        d = sphere"
                + n
                + ".distance(origin + direction * t);\n"
                  "        if (d < 0.001 && t > 0.0 || !(d == d)) break; else t += d * 0.9;\n"
                  "    }\n"
                  "    int mask = (steps << 2 | steps >> 1) & 0xFF ^ ~steps;\n"
                  "    while (t > 100.0) { t /= 2.0; t -= 1.0e-3; }\n"
                  "    switch (mask % 3) { case 0: t *= 1.5; break; default: t = t > 1.0 ? sqrt(t) : t * t; }\n"
                  "    return t + block"
                + n
                + ".gain[1] * float(mask);\n"
                  "}\n";
    }
    return unit;
}

void ParseLargeUnit(benchmark::State& state)
{
    const std::string unit = makeParserUnit(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        std::istringstream stream(unit);
        kglsl::TokenMap typeNames;
        kglsl::GLSLParser parser(stream, &typeNames);
        std::unique_ptr<kglsl::ParseTreeNode> tree = parser.parse();
        if (!tree)
        {
            state.SkipWithError(parser.getLog().c_str());
            break;
        }
        benchmark::DoNotOptimize(tree.get());
    }
    const double bytes = static_cast<double>(unit.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["MB"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(ParseLargeUnit)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

} // namespace
