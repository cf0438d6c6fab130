#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>
#include <KavelSDK/File/Document.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpace.h>

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <memory>

namespace kavel
{
namespace
{
glm::vec2 renderSizeOf(const LayerTexture& input)
{
    return glm::vec2(input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024));
}
} // namespace

Texture* mixOverInput(MaskMixedTexture& mixed, Texture* input, Texture* produced, Texture* mask)
{
    if (produced == nullptr)
        return nullptr;
    mixed.inputTexture1.set(input, true);
    mixed.inputTexture2.set(produced, true);
    mixed.maskTexture.set(mask, true);
    return &mixed;
}

Texture* mixProducedWithMask(LayerModifier& modifier, MaskMixedTexture& mixed, const LayerTexture& input,
                             Texture* produced)
{
    if (modifier.intensity.getValue() == 1.0 && countActiveMasks(modifier.masks) == 0)
        return produced;
    if (produced == nullptr)
        return nullptr;
    // A mix without its first texture draws nothing: what was produced
    // shows instead.
    if (input.texture == nullptr)
        return produced;
    return mixOverInput(mixed, input.texture, produced, modifier.applyMasks(input));
}

// --- ReferenceLayerModifier -------------------------------------------------------------------

Texture* modifyThroughReference(LayerModifier& reference, ElementReferencer& referencer, MaskMixedTexture& mixed,
                                const LayerTexture& input)
{
    Texture* produced = nullptr;
    {
        const TargetLock lock(referencer, referencer.shared.getValue());
        auto* target = qix::Object::castTo<LayerModifier>(lock.get());
        // Nothing to run, or met again while its target runs: the input
        // goes on untouched, whatever the intensity and masks.
        if (target == nullptr)
            return input.texture;
        produced = LayerModifier::callModify(*target, input);
    }
    return mixOverInput(mixed, input.texture, produced, reference.applyMasks(input));
}

// --- GroupLayerModifier -----------------------------------------------------------------------

Texture* GroupLayerModifier::modify(const LayerTexture& input)
{
    LayerTexture current = input;
    // Members added while the group runs are run too.
    for (int i = 0; i < modifiers.size(); ++i)
    {
        LayerModifier* modifier = modifiers[i];
        if (modifier == nullptr || !modifier->isActivationOn())
            continue;
        Texture* result = callModify(*modifier, current);
        if (result == nullptr)
            return nullptr;
        // Each member sees the group's depth map, not the one before it.
        current.texture = result;
    }
    return mixOverInput(mixedTexture, input.texture, current.texture, applyMasks(input));
}

// --- MaskLayerModifier ------------------------------------------------------------------------

Texture* MaskLayerModifier::modify(const LayerTexture& input)
{
    applyMaskTexture.opacity.setValue(std::clamp(intensity.getValue(), 0.0, 1.0), true);
    applyMaskTexture.inputTexture.set(input.texture, true);
    applyMaskTexture.maskTexture.set(applyMasks(input), true);
    return &applyMaskTexture;
}

// --- MaskToLayerModifier ----------------------------------------------------------------------

LayerModifier* MaskToLayerModifier::convertPointee(qix::ExecutionContext& /*context*/, const Mask& pointee,
                                                   qix::ObjectOwnedPointer& /*targetPointer*/) const
{
    qix::Class* modifierClass = qix::findClass("MaskLayerModifier");
    qix::Ref<qix::Object> made(modifierClass != nullptr ? modifierClass->createObject() : nullptr);
    auto* modifier = qix::Object::castTo<MaskLayerModifier>(made.get());
    if (modifier == nullptr)
        return nullptr;
    // The mask itself moves into the new modifier.
    modifier->masks.append(const_cast<Mask*>(&pointee), true);
    // Handed over uncounted: the target pointer takes the first count.
    modifier->addReference();
    made = qix::Ref<qix::Object>();
    modifier->release(false);
    return modifier;
}

// --- CompoBasedLayerModifier ------------------------------------------------------------------

CompoBasedLayerModifier::CompoBasedLayerModifier()
{
    // As declared: one layer (drawn by its single-layer renderer) whose
    // generator shows the modifier's input. Made as plain instances, so that
    // they join a tree only with the modifier.
    auto* layer = new Layer();
    qix::Class* generatorClass = qix::findClass("ParentInputLayerGenerator");
    std::unique_ptr<qix::Object> made(generatorClass != nullptr ? generatorClass->createInstance() : nullptr);
    if (auto* generator = dynamic_cast<LayerGenerator*>(made.get()))
    {
        made.release();
        layer->generator.set(generator, false);
    }
    compo.renderables.append(layer, false);
}

Texture* CompoBasedLayerModifier::modify(const LayerTexture& input)
{
    if (input.texture == nullptr)
        return nullptr;
    Texture* produced = nullptr;
    {
        // What the composition's parent-input layers show; nested modifiers
        // publish their own, so the previous values come back afterwards.
        CurrentModifierInput current;
        current.canvasResolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
        current.texture = input.texture;
        current.depthMap = input.depthMap;
        current.frameNumber = getCurrentFrameNumber();
        const CurrentModifierInputScope scope(current);
        produced = compo.updateTexture();
    }
    return mixProducedWithMask(*this, mixedTexture, input, produced);
}

void CompoBasedLayerModifier::update(const FrameInformation& frame)
{
    const qix::Object* owner = getOwner();
    const bool ownDocument =
        owner != nullptr
        && (castTo<qix::ObjectSpace>(owner) != nullptr || castTo<Document>(owner->getOwner()) != nullptr);
    if (ownDocument)
    {
        RenderablePrePassElementVisitor visitor(glm::mat4(1.0f));
        accept(visitor);
    }
    LayerModifier::update(frame);
}

// --- RenderLayerModifier ----------------------------------------------------------------------

void RenderLayerModifier::update(const FrameInformation& frame)
{
    quality.updateFromCanvas();
    LayerModifier::update(frame);
}

bool RenderLayerModifier::onPreload()
{
    // The frame buffer is made at the first draw, at the canvas's size.
    renderer.initialize(getGraphicsContext(), this, juce::String(), false);
    return LayerModifier::onPreload();
}

void RenderLayerModifier::onUnload()
{
    LayerModifier::onUnload();
    renderer.release();
}

// --- RasterizeLayerModifier -------------------------------------------------------------------

Texture* RasterizeLayerModifier::modify(const LayerTexture& input)
{
    if (input.texture == nullptr)
        return nullptr;
    renderer.configure(quality, renderSizeOf(input), alpha.getValue(), false);
    return mixWithMask(input, renderer.renderTexture(input.texture));
}

// --- FreezeLayerModifier ----------------------------------------------------------------------

Texture* FreezeLayerModifier::modify(const LayerTexture& input)
{
    if (getRenderedTexture() == nullptr)
    {
        if (input.texture == nullptr)
            return nullptr;
        renderer.configure(quality, renderSizeOf(input), true, false);
        renderer.renderTexture(input.texture);
    }
    return mixWithMask(input, getRenderedTexture());
}

void FreezeLayerModifier::onDeactivate()
{
    // The next activation captures a new frame.
    renderer.release();
    RenderLayerModifier::onDeactivate();
}
} // namespace kavel
