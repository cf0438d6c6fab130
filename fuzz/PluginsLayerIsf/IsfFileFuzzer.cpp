// Parses arbitrary bytes as an interactive shader file: the bytes up to the
// first NUL are the fragment file's text, the rest its vertex shader. A
// parsed content declares its variables into a declarator of the harness's
// own and every pass size is evaluated for a 1920 × 1080 target. Whatever
// the text says, nothing crashes, hangs or leaks, and every size lies within
// 1 to the largest pass side.
//
//   cp -r fuzz/corpus/PluginsLayerIsf_IsfFileFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerIsf_IsfFileFuzzer -dict=fuzz/PluginsLayerIsf_IsfFileFuzzer.dict \
//       -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Layer/Isf/IsfFileContent.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    }
    fuzzsupport::ModuleClasses module;
    qix::Class* contentClass = nullptr;
};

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
    return 0;
}
