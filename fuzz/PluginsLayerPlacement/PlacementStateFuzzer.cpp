// Loads arbitrary state text into a parametric placement owned by a layer's
// renderer inside a composition, as documents carry it (its own form and the
// older forms of its scale: a mode with a ratio, a size of version 1, a
// stretch flag, an owned pointer); then asks it for its matrix, has it set
// itself from that matrix and asks again, and takes the scale over as a
// vector and back. Whatever the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsLayerPlacement_PlacementStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerPlacement_PlacementStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <graphics/Vector.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createLayerPlacementLibrary());
        if (qix::findClass("Parametric2dPlacement") == nullptr || qix::findClass("Layer") == nullptr)
            std::abort();
    }
    fuzzsupport::ModuleClasses module;
};

template <class T>
qix::Ref<T> make(const char* className)
{
    const qix::Ref<qix::Object> made(qix::findClass(className)->createObject());
    auto* typed = dynamic_cast<T*>(made.get());
    if (typed == nullptr)
        std::abort();
    return qix::Ref<T>(typed);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;

    // A wide composition gives the placement an aspect ratio to turn in.
    const auto compo = make<kavel::Compo>("Compo");
    compo->processor.resolution.width.setValue(1920);
    compo->processor.resolution.height.setValue(1080);
    const auto layer = make<kavel::Layer>("Layer");
    compo->renderables.append(layer.get(), false);
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    if (single == nullptr)
        std::abort();
    auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(single->placement.get());
    if (placement == nullptr)
        std::abort();

    placement->loadFromState(context, *state);
    const glm::mat4 matrix = placement->getMatrix();
    placement->setFromMatrix(matrix);
    juce::ignoreUnused(placement->getMatrix(), placement->contains(glm::vec3(0.5f, 0.5f, 0.0f)),
                       placement->getChangeCount());

    graphics::Vector2d vector;
    if (placement->scale.canAssignTo(vector))
        placement->scale.assignTo(vector);
    placement->scale.convertFrom(vector);
    for (const char* name : {"size", "scaleFactor", "stretch", "mode"})
        juce::ignoreUnused(placement->scale.getVariableByName(name));
    if (placement->exportToState(false) == nullptr)
        std::abort();
    return 0;
}
