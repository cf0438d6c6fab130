// Loads arbitrary state text into a parametric placement owned by a layer's
// renderer inside a composition, as documents carry it (its own form and the
// older forms of its scale: a mode with a ratio, a size of version 1, a
// stretch flag, an owned pointer); then asks it for its matrix, has it set
// itself from that matrix and asks again, and takes the scale over as a
// vector and back. Whatever the text says, nothing crashes, hangs or leaks.
//
// An input whose first byte is below 8 names another placement by that byte
// (fit, perspective, bilinear, perspective interpolation, perspective
// remapping, polar coordinates; 0 and 7 the parametric one) and carries that
// placement's state after it: corners anywhere, degenerate or not numbers,
// key positions that coincide, reset triggers. The low bits of the last input
// byte fire the remapping's resets, switch it, and ask for snapping.
//
//   cp -r fuzz/corpus/PluginsLayerPlacement_PlacementStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerPlacement_PlacementStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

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

const char* const otherPlacements[] = {"Parametric2dPlacement",
                                       "Fit2dPlacement",
                                       "Perspective2dPlacement",
                                       "Bilinear2dPlacement",
                                       "PerspectiveInterpolation2dPlacement",
                                       "PerspectiveRemapping2dPlacement",
                                       "PolarCoordinates2dPlacement",
                                       "Parametric2dPlacement"};

template <class T>
qix::Ref<T> make(const char* className)
{
    const qix::Ref<qix::Object> made(qix::findClass(className)->createObject());
    auto* typed = dynamic_cast<T*>(made.get());
    if (typed == nullptr)
        std::abort();
    return qix::Ref<T>(typed);
}

// The placement of the class loaded from the state inside the layer's
// renderer: its matrix, itself set from that matrix, its matrix again, a
// point tested; the remapping's triggers fired as the flags say.
void exerciseOtherPlacement(qix::ExecutionContext& context, const qix::State& state, const char* className,
                            kavel::SingleLayerRenderer& single, uint8_t flags)
{
    const auto made = make<kavel::Placement2d>(className);
    single.placement.set(made.get(), true);
    made->loadFromState(context, state);
    if (auto* remapping = qix::Object::castTo<kavel::PerspectiveRemapping2dPlacement>(made.get()))
    {
        if ((flags & 1) != 0)
            remapping->resetOutput.trigger();
        if ((flags & 2) != 0)
            remapping->resetInput.trigger();
        if ((flags & 4) != 0)
            remapping->enable.setValue(!remapping->enable.getValue(), true);
    }
    const glm::mat4 matrix = made->getMatrix();
    made->setFromMatrix(matrix);
    juce::ignoreUnused(made->getMatrix(), made->contains(glm::vec3(0.5f, 0.5f, 0.0f)), made->getTransform2d());
    // Another placement of the same kind takes it over.
    const auto other = make<kavel::Placement2d>(className);
    other->assignFromPlacement(*made, glm::mat3(1.0f), (flags & 8) != 0);
    juce::ignoreUnused(other->getMatrix(), made->toString());
    if (made->exportToState(false) == nullptr)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    // A first byte below 8 names the placement; its state follows.
    const bool named = size > 0 && data[0] < 8;
    const uint8_t selector = named ? data[0] : 0;
    const uint8_t flags = size > 1 ? data[size - 1] : 0;
    const qix::StatePtr state = named ? fuzzsupport::parseFuzzState(context, data + 1, size - 1)
                                      : fuzzsupport::parseFuzzState(context, data, size);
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
    if (selector != 0 && selector != 7)
    {
        exerciseOtherPlacement(context, *state, otherPlacements[selector], *single, flags);
        return 0;
    }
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
