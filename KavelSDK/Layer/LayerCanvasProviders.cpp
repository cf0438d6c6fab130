// Which canvas each part of a layer measures against, and how a change of a
// canvas reaches those that measure against it.
#include <KavelSDK/Layer/CanvasProviderInvalidator.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerRenderer.h>

namespace kavel
{
namespace
{
// Whether the child is the variable or lies inside it; an owned pointer's
// pointee lies inside the pointer.
bool liesInside(const qix::Object* child, const qix::Object& variable)
{
    return child != nullptr && child->isInside(&variable, false);
}

const Canvas* generatorOfEnclosingLayer(const qix::Object& object)
{
    const Layer* layer = findEnclosing<Layer>(&object);
    return layer != nullptr ? layer->generator.get() : nullptr;
}
} // namespace

const Canvas* Layer::getPlacementCanvas(const qix::Object* child) const
{
    if (liesInside(child, renderer))
        return generator.get();
    return DefaultCanvasProvider<Renderable>::getPlacementCanvas(child);
}

const Canvas* LayerGenerator::getCanvas(const qix::Object* child) const
{
    if (child != nullptr && child->getClass() == Canvas2dPosition::getStaticClass()
        && getVariableByName("anchor") == child)
        return getPlacementCanvas(child);
    return this;
}

const Canvas* LayerGenerator::getPlacementCanvas(const qix::Object* child) const
{
    return liesInside(child, modifiers) ? this : nullptr;
}

void LayerGenerator::invalidateCanvas()
{
    CanvasProvider::invalidateCanvas();
    if (auto* layer = castTo<Layer>(getParentElement()))
    {
        layer->CanvasProvider::invalidateCanvas();
        if (LayerRenderer* renderer = layer->renderer.get())
            renderer->invalidateCanvas();
    }
    if (CanvasProvider* above = findProvider(this))
        above->invalidateCanvas();
}

qix::Ref<Transform2d> ExternalResolutionLayerGenerator::getExtractorTransform() const
{
    Placement2d* placement = extractor.get();
    return placement != nullptr ? placement->getTransform2d() : nullptr;
}

const Canvas* ExternalResolutionLayerGenerator::getSourceCanvas() const
{
    sourceCanvas.resolution = glm::vec2(static_cast<float>(sourceResolution.width.getValue()),
                                        static_cast<float>(sourceResolution.height.getValue()));
    return &sourceCanvas;
}

const Canvas* ExternalResolutionLayerGenerator::getCanvas(const qix::Object* child) const
{
    if (liesInside(child, extractor))
        return getSourceCanvas();
    return ExtractorCanvas<LayerGenerator>::getCanvas(child);
}

const Canvas* ExternalResolutionLayerGenerator::getPlacementCanvas(const qix::Object* child) const
{
    if (liesInside(child, extractor))
        return getSourceCanvas();
    return ExtractorCanvas<LayerGenerator>::getPlacementCanvas(child);
}

const Canvas* LayerRenderer::getCanvas(const qix::Object* /*child*/) const
{
    const Compo* compo = findEnclosing<Compo>(this);
    return compo != nullptr ? &compo->processor : nullptr;
}

SingleLayerRenderer::SingleLayerRenderer() : targetFollower(std::make_unique<CanvasProviderInvalidator>(*this))
{
}

SingleLayerRenderer::~SingleLayerRenderer() = default;

const Canvas* SingleLayerRenderer::getCanvas(const qix::Object* child) const
{
    if (liesInside(child, modifiers))
        return generatorOfEnclosingLayer(*this);
    if (Element* targetElement = target.get())
        return dynamic_cast<const Canvas*>(targetElement);
    return Placement2dLayerRenderer::getCanvas(child);
}

void SingleLayerRenderer::invalidateCanvas()
{
    const bool outer = !invalidatingCanvas;
    invalidatingCanvas = true;
    if (Placement2d* placed = placement.get())
    {
        placed->invalidateCanvas();
        placed->markDirty();
    }
    CanvasProvider::invalidateCanvas();
    if (outer)
        invalidatingCanvas = false;
}

void SingleLayerRenderer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &target)
    {
        targetFollower->unobserveAll();
        if (auto* provider = dynamic_cast<CanvasProvider*>(target.get()))
            targetFollower->observe(&provider->canvasChanged, true);
    }
    Placement2dLayerRenderer::variableChanged(variable, origin);
}

const Canvas* GroupLayerRenderer::getPlacementCanvas(const qix::Object* child) const
{
    if (liesInside(child, placement))
        return getCanvas(this);
    return Placement2dLayerRenderer::getPlacementCanvas(child);
}

void GroupLayerRenderer::invalidateCanvas()
{
    CanvasProvider::invalidateCanvas();
    // Read again after each child: what a child's invalidation reaches may
    // edit the group.
    for (int i = 0; i < renderers.size(); ++i)
        if (LayerRenderer* child = renderers[i])
            child->invalidateCanvas();
}
} // namespace kavel
