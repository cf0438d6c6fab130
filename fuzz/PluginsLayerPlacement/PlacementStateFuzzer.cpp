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
// First bytes 8 to 15 name the grid warps and their parts: 8 the Bezier and
// 9 the Bezier-patch placement, handled as the placements above and then
// evaluated at points inside and far outside the unit square, with their
// precision changed and the grid sampled again; 10 and 11 a grid of
// positions or of points with tangents (any size, any width) copied into a
// warp's grid before its update; 12 a tangent and 13 a point with tangents,
// their numeric components set; 14 and 15 a Bezier or Bezier-patch transform
// whose counts and buffers disagree, evaluated directly.
//
//   cp -r fuzz/corpus/PluginsLayerPlacement_PlacementStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerPlacement_PlacementStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Layer/Placement/BezierPlacements.h>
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
#include <qix/values/Number.h>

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

const char* const gridParts[] = {"Bezier2dPlacement",
                                 "BezierPatch2dPlacement",
                                 "Grid2dVector(Canvas2dPosition)",
                                 "Grid2dVector(PointWithTangents2d)",
                                 "Canvas2dTangent",
                                 "PointWithTangents2d",
                                 "Bezier2dTransform",
                                 "BezierPatch2dTransform"};

// Points of the unit square, its edges and far beyond, and not numbers.
const glm::vec2 probePoints[] = {{0.0f, 0.0f},    {0.5f, 0.25f}, {1.0f, 1.0f},     {-0.5f, 0.5f},   {1.5f, -2.0f},
                                 {1e30f, -1e30f}, {NAN, 0.5f},   {0.5f, INFINITY}, {0.999f, 1e-7f}, {-1e-30f, 0.75f}};

void evaluate(const kavel::Transform2d& transform)
{
    for (const glm::vec2& p : probePoints)
        juce::ignoreUnused(transform.getTransformedPosition(p));
    juce::ignoreUnused(transform.getHomogeneousMatrix());
}

// A warp placement loaded from the state, then taken through its matrix,
// another placement of its kind and one of another kind, with its precision
// changed between updates.
void exerciseGridPlacement(qix::ExecutionContext& context, const qix::State& state, const char* className,
                           kavel::SingleLayerRenderer& single, uint8_t flags)
{
    exerciseOtherPlacement(context, state, className, single, flags);
    auto* placement = dynamic_cast<kavel::Placement2d*>(single.placement.get());
    if (placement == nullptr)
        std::abort();
    if (const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d())
        evaluate(*transform);
    if (auto* precision = dynamic_cast<kavel::Precision2d*>(placement->getVariableByName("precision")))
    {
        precision->setPrecision(1 + (flags >> 4), 1 + (flags & 15), (flags & 16) != 0);
        if (const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d())
            evaluate(*transform);
    }
    const auto parametric = make<kavel::Placement2d>("Parametric2dPlacement");
    placement->assignFromPlacement(*parametric, glm::mat3(1.0f), (flags & 32) != 0);
    placement->setFromMatrix(glm::mat4(0.0f));
    juce::ignoreUnused(placement->getMatrix(), placement->getChangeCount());
    if (placement->exportToState(false) == nullptr)
        std::abort();
}

// A grid, a tangent, a point or a transform loaded from the state on its own.
void exerciseGridPart(qix::ExecutionContext& context, const qix::State& state, int part, uint8_t flags)
{
    const auto made = make<qix::Object>(gridParts[part]);
    made->loadFromState(context, state);
    if (auto* grid = qix::Object::castTo<kavel::ObjectGrid2dVector>(made.get()))
    {
        grid->setGridSize(flags & 7, flags >> 3);
        for (int i = 0; i < grid->size() && i < 64; ++i)
            juce::ignoreUnused(grid->getElementLabel(i));
        // Into the grid of the warp whose points it holds, before its update.
        const auto placement = make<kavel::Placement2d>(part == 2 ? "Bezier2dPlacement" : "BezierPatch2dPlacement");
        if (auto* points =
                qix::Object::castTo<kavel::ObjectGrid2dVector>(placement->getVariableByName("controlPoints")))
            grid->copyTo(*points);
        if (const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d())
            evaluate(*transform);
        juce::ignoreUnused(placement->getChangeCount());
    }
    else if (auto* transform = qix::Object::castTo<kavel::Transform2d>(made.get()))
    {
        evaluate(*transform);
        glm::vec2 back(0.0f);
        juce::ignoreUnused(transform->inverseTransformPosition({0.5f, 0.5f}, back));
    }
    else
    {
        // Every numeric component set, some twice, as animations do.
        for (int k = -1; k <= made->getNumNumericComponents(); ++k)
            if (auto* number = qix::Object::castTo<qix::Number>(made->getNumericComponent(k)))
                number->setNumericValue(static_cast<double>(k * flags) / 64.0 - 1.0);
        if (auto* tangent = qix::Object::castTo<kavel::Canvas2dTangent>(made.get()))
            tangent->linked.setValue((flags & 1) != 0, true);
    }
    if (made->exportToState(false) == nullptr)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    // A first byte below 16 names the placement or part; its state follows.
    const bool named = size > 0 && data[0] < 16;
    const uint8_t selector = named ? data[0] : 0;
    const uint8_t flags = size > 1 ? data[size - 1] : 0;
    const qix::StatePtr state = named ? fuzzsupport::parseFuzzState(context, data + 1, size - 1)
                                      : fuzzsupport::parseFuzzState(context, data, size);
    if (state == nullptr)
        return 0;
    if (selector >= 10)
    {
        exerciseGridPart(context, *state, selector - 8, flags);
        return 0;
    }

    // A wide composition gives the placement an aspect ratio to turn in.
    const auto compo = make<kavel::Compo>("Compo");
    compo->processor.resolution.width.setValue(1920);
    compo->processor.resolution.height.setValue(1080);
    const auto layer = make<kavel::Layer>("Layer");
    compo->renderables.append(layer.get(), false);
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    if (single == nullptr)
        std::abort();
    if (selector == 8 || selector == 9)
    {
        exerciseGridPlacement(context, *state, gridParts[selector - 8], *single, flags);
        return 0;
    }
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
