#include <KavelSDK/Layer/LayerModifier.h>

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ObjectImporter.h>

namespace kavel
{
void LayerModifier::acceptMaskVisitor(HelpersHost& visitor)
{
    for (int i = 0; i < masks.size(); ++i)
        if (Mask* mask = masks[i])
            mask->acceptMaskVisitor(visitor);
    visitor.addHelper(*this);
}

Texture* LayerModifier::callModify(LayerModifier& modifier, const LayerTexture& input)
{
    const ScopedElementTiming timing(modifier);
    modifier.lastInput.set(input.texture, true);
    CurrentModifierInput current;
    current.canvasResolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
    current.texture = input.texture;
    current.depthMap = input.depthMap;
    current.frameNumber = modifier.getCurrentFrameNumber();
    const CurrentModifierInputScope scope(current);
    Texture* result = modifier.modify(input);
    modifier.lastOutput.set(result, true);
    return result;
}

Texture* LayerModifier::applyMasks(const LayerTexture& input)
{
    return maskCompositor.getCompositeTexture(input, masks, intensity.getValue());
}

void LayerModifier::accept(ElementVisitor& visitor)
{
    visitor.visitLayerModifier(*this);
}

bool LayerModifier::onPreload()
{
    maskCompositor.frameBuffer.initialize(getGraphicsContext(), this, juce::String(), false);
    return true;
}

void LayerModifier::onUnload()
{
    maskCompositor.frameBuffer.release();
}

bool LayerModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "previewMask")
        return true;
    if (name != "compositeMask")
        return AnnotatedElement::loadVariable(importer, name);

    const qix::ObjectImporter::VariableScope scope(importer, name);
    if (!scope.isEntered())
        return true;
    // Stored embedded or behind an owned pointer.
    qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored->getKind() == qix::State::Kind::OwnedPointer)
        stored = stored->getPointedState();
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables)
        return true;
    importer.pushState(stored);
    if (stored->findVariable("opacity") != nullptr)
        importer.importVariable("opacity", intensity);
    if (stored->findVariable("masks") != nullptr)
        importer.importVariable("masks", masks);
    importer.popState();
    return true;
}

CurrentModifierInput& CurrentModifierInput::get()
{
    static CurrentModifierInput current;
    return current;
}

CurrentModifierInputScope::CurrentModifierInputScope(const CurrentModifierInput& input)
    : saved(CurrentModifierInput::get())
{
    CurrentModifierInput::get() = input;
}

CurrentModifierInputScope::~CurrentModifierInputScope()
{
    CurrentModifierInput::get() = saved;
}

Texture* modifyTexture(const qix::OwnedVector<LayerModifier>& modifiers, const Canvas& canvas, Texture* texture,
                       DepthMap* depthMap)
{
    if (modifiers.size() == 0)
        return texture;
    return applyLayerModifiers(modifiers, LayerTexture{texture, depthMap, &canvas});
}

Texture* applyLayerModifiers(const qix::OwnedVector<LayerModifier>& modifiers, const LayerTexture& input)
{
    LayerTexture current = input;
    for (int i = 0; i < modifiers.size(); ++i)
    {
        LayerModifier* modifier = modifiers[i];
        if (modifier == nullptr || !modifier->isActivationOn())
            continue;
        Texture* result = LayerModifier::callModify(*modifier, current);
        if (result == nullptr)
            return nullptr;
        current.texture = result;
        current.depthMap = modifier->getOutputDepthMap(current);
    }
    return current.texture;
}

void acceptModifierMaskVisitors(const qix::OwnedVector<LayerModifier>& modifiers, HelpersHost& visitor)
{
    for (int i = 0; i < modifiers.size(); ++i)
        if (LayerModifier* modifier = modifiers[i]; modifier != nullptr && modifier->isActivationOn())
            modifier->acceptMaskVisitor(visitor);
}

bool hasEffectiveModifier(const qix::OwnedVector<LayerModifier>& modifiers)
{
    for (int i = 0; i < modifiers.size(); ++i)
        if (const LayerModifier* modifier = modifiers[i]; modifier != nullptr && modifier->isActivationOn())
            if (modifier->intensity.getValue() != 0.0)
                return true;
    return false;
}
} // namespace kavel
