// Loads arbitrary state text into a layer renderer effect held by a
// single-layer renderer under a 1920 × 1080 canvas: the first byte chooses
// the effect among the registry's three effects (border, frame edges, drop
// shadow), the rest is its state (older "topPx" sides and feather "power"
// included). The loaded effect is drawn in both passes through a plain, a
// turned and skewed, a perspective and a collapsed layer matrix on a
// renderer that draws nothing. Whatever the text says, nothing crashes,
// hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsLayerEffect_EffectStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerEffect_EffectStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        qix::Class* effectClass = qix::findClass("LayerRendererEffect");
        if (effectClass == nullptr)
            std::abort();
        for (qix::Class* c : fuzzsupport::addLayerPluginAndListModule("Layer/Effect", 6))
            if (c->inheritsFrom(effectClass))
                classes.push_back(c);
        if (classes.size() != 3)
            std::abort();
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
};

std::vector<glm::mat4> layerMatrices()
{
    glm::mat4 skewed(1.0f);
    skewed[0] = glm::vec4(0.4f, 0.3f, 0.0f, 0.0f);
    skewed[1] = glm::vec4(-0.2f, 0.5f, 0.0f, 0.0f);
    skewed[3] = glm::vec4(0.25f, 0.1f, 0.0f, 1.0f);
    glm::mat4 perspective(1.0f);
    perspective[0][3] = 0.7f;
    perspective[1][3] = -0.4f;
    return {glm::mat4(1.0f), skewed, perspective, glm::mat4(0.0f)};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    static const std::vector<glm::mat4> matrices = layerMatrices();
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    fuzzsupport::FuzzCanvasProvider provider;
    kavel::SingleLayerRenderer holder;
    holder.setOwner(&provider);
    const qix::Ref<qix::Object> loaded = fuzzsupport::loadChosenClass(setup.classes, data, size, context, holder);
    if (loaded.get() == nullptr)
    {
        holder.setOwner(nullptr);
        return 0;
    }
    auto* effect = qix::Object::castTo<kavel::LayerRendererEffect>(loaded.get());
    if (effect == nullptr)
        std::abort();

    qix::SuccessStatus status;
    juce::ignoreUnused(effect->checkValidity(status), effect->getChangeCount());
    kavel::DummyGraphicsRenderer renderer;
    for (const glm::mat4& matrix : matrices)
        for (const bool after : {false, true})
            effect->draw(renderer, nullptr, after, matrix);
    juce::ignoreUnused(effect->getVariableByName("opacity"), effect->getVariableByName("thickness"));
    holder.setOwner(nullptr);
    return 0;
}
