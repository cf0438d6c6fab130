// Arbitrary bytes as the custom source code that documents carry, merged into
// a struct of a small fixed library and generated for the vertex and the
// fragment stage: no crash, hang or leak.
//
//   build/fuzz/fuzz/fuzz_kglsl_ProgramGenerationFuzzer fuzz/corpus/kglsl_ProgramGenerationFuzzer
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/ExecutionContext.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace
{

const char* const kLibrary = R"(
struct VertexIn { vec3 position; vec2 uv; };
struct VertexOut { vec4 position; vec2 uv; };
struct FragmentOut { vec4 color; };
struct Image {
  vec3 iResolution;
  float iTime;
  vec3 iChannelResolution0;
  vec3 iChannelResolution1;
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = mainImage(v.uv); return o; }
};
struct Vertex { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position, 1.0); o.uv = v.uv; return o; } };
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kglsl;
    static qix::ExecutionContext context;
    ShaderLibrary library(context);
    library.addSource("Image.kglsl", kLibrary);
    if (!library.getCompiledUnit("Image.kglsl"))
        return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    for (const int32_t stage : {VertexStage, FragmentStage})
        for (const bool folding : {false, true})
        {
            auto root =
                std::make_unique<StructSignature>(library.findStruct(stage == VertexStage ? "Vertex" : "Image"));
            root->sourceCode = source;
            ProgramSignature program(std::move(root), false, nullptr, folding);
            std::ostringstream text;
            library.generateProgram(program, stage, text);
        }
    return 0;
}
