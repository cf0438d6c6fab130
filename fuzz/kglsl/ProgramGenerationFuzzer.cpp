// Arbitrary bytes as the custom source code that documents carry, merged into
// a struct of a small fixed library and generated for the vertex and the
// fragment stage: no crash, hang or leak, and no accepted program that the
// reference GLSL front end rejects.
//
// Generation does not type-check user code, so a rejected program is a fault
// of ours only when the user code itself is good GLSL: each stage's program is
// checked when the same source, wrapped in the declarations the struct gives
// it and a main calling it, compiles on its own.
//
//   build/fuzz/fuzz/fuzz_kglsl_ProgramGenerationFuzzer fuzz/corpus/kglsl_ProgramGenerationFuzzer
#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>
#include <kglsl/StructInstance.h>

#include <qix/core/ExecutionContext.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  sampler2D iChannel0;
  FragmentOut kglslMain(VertexOut v) { FragmentOut o; o.color = mainImage(v.uv); return o; }
};
struct Vertex { VertexOut kglslMain(VertexIn v) { VertexOut o; o.position = vec4(v.position, 1.0); o.uv = v.uv; return o; } };
)";

// What the Image struct gives the user code, as plain GLSL.
const char* const kDirectFragmentHead = "#version 330 core\n"
                                        "uniform vec3 iResolution;\n"
                                        "uniform float iTime;\n"
                                        "uniform vec3 iChannelResolution0;\n"
                                        "uniform vec3 iChannelResolution1;\n"
                                        "uniform sampler2D iChannel0;\n"
                                        "in vec4 var_position;\n"
                                        "in vec2 var_uv;\n"
                                        "out vec4 directColor;\n"
                                        "#line 1\n";
const char* const kDirectFragmentTail = "\nvoid main() { directColor = mainImage(var_uv); }\n";
const char* const kDirectVertexHead = "#version 330 core\n#line 1\n";
const char* const kDirectVertexTail = "\nvoid main() { gl_Position = vec4(0.0); }\n";

struct GlslangProcess
{
    GlslangProcess() { glslang::InitializeProcess(); }
    ~GlslangProcess() { glslang::FinalizeProcess(); }
};

EShLanguage languageOf(int32_t stage)
{
    return stage == kglsl::VertexStage ? EShLangVertex : EShLangFragment;
}

// Parsed as glslangValidator parses a .vert or .frag file (no SPIR-V).
bool parses(glslang::TShader& shader, const std::string& text, std::string* log = nullptr)
{
    const char* strings[] = {text.c_str()};
    shader.setStrings(strings, 1);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, EShMsgDefault);
    if (log)
        *log = shader.getInfoLog();
    return parsed;
}

bool compilesDirectly(const std::string& source, int32_t stage)
{
    glslang::TShader shader(languageOf(stage));
    const bool fragment = stage == kglsl::FragmentStage;
    return parses(shader, std::string(fragment ? kDirectFragmentHead : kDirectVertexHead) + source
                              + (fragment ? kDirectFragmentTail : kDirectVertexTail));
}

[[noreturn]] void reject(const std::string& what, const std::string& log, const std::string& text)
{
    std::fprintf(stderr, "Generated GLSL rejected (%s):\n%s\n--- program ---\n%s\n", what.c_str(), log.c_str(),
                 text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kglsl;
    static GlslangProcess glslangProcess;
    static qix::ExecutionContext context;
    ShaderLibrary library(context);
    library.addSource("Image.kglsl", kLibrary);
    if (!library.getCompiledUnit("Image.kglsl"))
        return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    // Bytes that end the text early would make the two compilers read
    // different sources.
    if (source.find('\0') != std::string::npos)
        return 0;
    const bool checkVertex = compilesDirectly(source, VertexStage);
    const bool checkFragment = compilesDirectly(source, FragmentStage);
    for (const bool folding : {false, true})
    {
        std::string texts[2];
        bool generated[2] = {false, false};
        const int32_t stages[2] = {VertexStage, FragmentStage};
        for (int i = 0; i < 2; ++i)
        {
            auto root =
                std::make_unique<StructSignature>(library.findStruct(stages[i] == VertexStage ? "Vertex" : "Image"));
            root->sourceCode = source;
            ProgramSignature program(std::move(root), false, nullptr, folding);
            std::ostringstream text;
            generated[i] = library.generateProgram(program, stages[i], text);
            texts[i] = text.str();
        }
        glslang::TShader vertex(EShLangVertex);
        glslang::TShader fragment(EShLangFragment);
        std::string log;
        const bool vertexChecked = generated[0] && checkVertex;
        const bool fragmentChecked = generated[1] && checkFragment;
        if (vertexChecked && !parses(vertex, texts[0], &log))
            reject("vertex stage", log, texts[0]);
        if (fragmentChecked && !parses(fragment, texts[1], &log))
            reject("fragment stage", log, texts[1]);
        if (vertexChecked && fragmentChecked)
        {
            glslang::TProgram linked;
            linked.addShader(&vertex);
            linked.addShader(&fragment);
            if (!linked.link(EShMsgDefault))
                reject("linking the stages", std::string(linked.getInfoLog()) + linked.getInfoDebugLog(),
                       texts[0] + "\n--- fragment ---\n" + texts[1]);
        }
    }
    return 0;
}
