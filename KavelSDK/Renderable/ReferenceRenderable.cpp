#include <KavelSDK/Renderable/ReferenceRenderable.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
namespace
{
Renderable* renderableOf(const TargetLock& lock)
{
    return qix::Object::castTo<Renderable>(lock.get());
}
} // namespace

ReferenceRenderable::~ReferenceRenderable()
{
    rasterizerInfos.releaseAll();
}

void ReferenceRenderable::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    const TargetLock locked(referencer, referencer.shared.getValue());
    Renderable* target = renderableOf(locked);
    if (target == nullptr)
        return;
    if (blendingMode.getValue() == BlendingMode::passThrough)
    {
        renderElement(interpreter, renderer, *target);
        return;
    }
    VideoRasterizer* rasterizer = interpreter.getOwner();
    if (rasterizer == nullptr)
        return;
    rasterizerInfos.contentRenderable.set(target, false);
    FrameBufferRenderer& frameBuffer = rasterizerInfos.renderToTarget(*rasterizer, true);
    if (frameBuffer.outputTextures.empty() || frameBuffer.outputTextures.front() == nullptr)
        return;
    // Only pass-through is read of the element's own mode: the target's
    // picture blends as a normal one.
    renderer.pushBlendingMode(BlendingMode::normal);
    renderer.drawTexture(frameBuffer.outputTextures.front().get(), opacity.getValue());
    renderer.popBlendingMode();
}

void ReferenceRenderable::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    const TargetLock locked(referencer, referencer.shared.getValue());
    if (Renderable* target = renderableOf(locked))
        target->collectSceneTargets(targets, activeOnly);
}

bool ReferenceRenderable::writesDepth() const
{
    // Asked while the target draws (its frame buffer is configured by the
    // depth of the tree around it): no cycle, and nothing more to say.
    if (referencer.isTargetLocked())
        return false;
    const TargetLock locked(const_cast<Referencer<Renderable>&>(referencer), true);
    const Renderable* target = renderableOf(locked);
    return target != nullptr && target->writesDepth();
}

void ReferenceRenderable::update(const FrameInformation& frame)
{
    rasterizerInfos.update(getCurrentFrameNumber());
    ReferenceElement::update(frame);
}

bool ReferenceRenderable::onPreload()
{
    rasterizerInfos.setOwner(getGraphicsContext(), this);
    return ReferenceElement::onPreload();
}

void ReferenceRenderable::onUnload()
{
    ReferenceElement::onUnload();
    rasterizerInfos.releaseAll();
}

bool ReferenceRenderable::declareVariableDependencies(const qix::Object* variable,
                                                      qix::VariableDependenciesDeclarator& declarator) const
{
    const bool inherited = ReferenceElement::declareVariableDependencies(variable, declarator);
    if (variable != &opacity)
        return inherited;
    declarator.declare(const_cast<BlendingMode*>(&blendingMode));
    return inherited && blendingMode.getValue() != BlendingMode::passThrough;
}
} // namespace kavel
