// Parses arbitrary bytes as an interactive shader file: the bytes up to the
// first NUL are the fragment file's text, the rest its vertex shader. A
// parsed content declares its variables into a declarator of the harness's
// own and every pass size is evaluated for a 1920 × 1080 target; the texts
// of its passes are generated and the dialect makes the GLSL of both stages
// of each pass against the registered sources, with no context (the library
// filled as a context fills it when it starts). Whatever the text says,
// nothing crashes, hangs or leaks, and every size lies within 1 to the
// largest pass side.
//
//   cp -r fuzz/corpus/PluginsLayerIsf_IsfFileFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerIsf_IsfFileFuzzer -dict=fuzz/PluginsLayerIsf_IsfFileFuzzer.dict \
//       -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/Isf/IsfRendering.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        kavel::PluginLibrary* layer = kavel::createLayerLibrary();
        if (layer == nullptr)
            std::abort();
        layer->initialize();
        top.addSubLibrary(layer);
        contentClass = qix::findClass("IsfFileContent");
        if (contentClass == nullptr)
            std::abort();
        shaders = std::make_unique<kglsl::ShaderLibrary>(context);
        graphics::registerShaderSources(*shaders, top);
        if (shaders->units.count("Common.kglsl") != 0)
            shaders->loadCommonUnit("Common.kglsl");
        globals = graphics::getShaderClassStruct(*shaders, *kavel::GraphicsRendererGlobals::getStaticClass());
    }
    fuzzsupport::ModuleClasses module;
    qix::Class* contentClass = nullptr;
    qix::ExecutionContext context;
    std::unique_ptr<kglsl::ShaderLibrary> shaders;
    kglsl::ShaderStruct* globals = nullptr;
};

// The GLSL of one stage object, as a context makes it; what fails to
// compile is reported to the library's context and gives nothing.
void generateStage(Setup& setup, qix::Object& stageObject, int32_t stage)
{
    graphics::CreateSignatureShaderChainVisitor visitor(*setup.shaders, true);
    if (!visitor.visit(stageObject))
        return;
    kglsl::ProgramSignature signature(visitor.takeRoot(), false, setup.globals, true);
    graphics::KglslShader shader(stage);
    shader.generate(*setup.shaders, signature);
}

// Takes each declaration and checks that it names a value.
class CountingDeclarator : public qix::DynamicVariableDeclarator
{
public:
    int count = 0;

    void declare(const juce::String& /*name*/, const qix::Object* value, const qix::Object* defaultValue,
                 const Parameters& /*parameters*/, qix::Class* /*classObject*/) override
    {
        if (value == nullptr || value != defaultValue)
            std::abort();
        ++count;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const auto* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t fragmentSize = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    const juce::String fragment = juce::String::fromUTF8(text, static_cast<int>(fragmentSize));
    const juce::String vertex =
        fragmentSize < size ? juce::String::fromUTF8(text + fragmentSize + 1, static_cast<int>(size - fragmentSize - 1))
                            : juce::String();

    const qix::Ref<qix::Object> made(setup.contentClass->createObject());
    auto* content = dynamic_cast<kavel::IsfFileContent*>(made.get());
    if (content == nullptr)
        std::abort();
    juce::String error;
    if (!content->parse("fuzz.fs", fragment, vertex, error))
        return 0;
    CountingDeclarator declarator;
    content->declareDynamicVariables(declarator, false);
    for (const kavel::IsfPass& pass : content->passes)
    {
        const glm::vec2 passSize = content->evaluatePassSize(pass, {1920.0f, 1080.0f});
        for (const float side : {passSize.x, passSize.y})
            if (!(side >= 1.0f && side <= kavel::IsfFileContent::maximumPassSide))
                std::abort();
    }
    const juce::String vertexText = kavel::isftext::vertexText(*content);
    const juce::String fragmentText = kavel::isftext::fragmentText(*content);
    for (size_t i = 0; i < content->passes.size() && i < 4; ++i)
    {
        const qix::Ref<kavel::IsfVertexShader> vertexStage(new kavel::IsfVertexShader());
        const qix::Ref<kavel::IsfFragmentShader> fragmentStage(new kavel::IsfFragmentShader());
        vertexStage->sourceCode.setValue(vertexText, false);
        fragmentStage->sourceCode.setValue(fragmentText, false);
        vertexStage->PASSINDEX.setValue(static_cast<int64_t>(i));
        fragmentStage->PASSINDEX.setValue(static_cast<int64_t>(i));
        generateStage(setup, *vertexStage, kglsl::VertexStage);
        generateStage(setup, *fragmentStage, kglsl::FragmentStage);
    }
    return 0;
}
