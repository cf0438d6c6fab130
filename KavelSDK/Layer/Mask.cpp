#include <KavelSDK/Layer/Mask.h>

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/ResolutionSource.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassExpression.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>

#include <algorithm>

namespace kavel
{
namespace
{
// Added per active mask to the render stamp, so that a mask switched off
// changes the stamp even when the other counts happen to make up for it.
constexpr uint64_t activeMaskStampTerm = 166451;

double clampedOpacity(double opacity)
{
    // NaN gives 0: a mask of unknown strength masks nothing away.
    return opacity >= 0.0 ? std::min(opacity, 1.0) : 0.0;
}
} // namespace

int32_t MaskBlendingMode::getGraphicsBlendingMode(int64_t mode)
{
    switch (mode)
    {
        case add: return BlendingMode::linearDodge;
        case remove: return BlendingMode::subtract;
        case multiply: return BlendingMode::multiply;
        default: return BlendingMode::replace;
    }
}

void Mask::acceptMaskVisitor(HelpersHost& visitor)
{
    visitor.addHelper(*this);
}

void Mask::draw(GraphicsRenderer& renderer, const LayerTexture& input)
{
    Texture* texture = getMaskTexture(input);
    lastMaskTexture.set(texture, true);
    if (texture == nullptr)
        return;
    renderer.pushBlendingMode(MaskBlendingMode::getGraphicsBlendingMode(blendingMode.getValue()));
    renderer.drawTexture(texture, opacity.getValue());
    renderer.popBlendingMode();
}

const Canvas* Mask::findResolutionSource(juce::String& name) const
{
    name.clear();
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
    {
        if (castTo<Mask>(o) != nullptr)
            continue;
        if (const auto* modifier = castTo<LayerModifier>(o))
            return findModifierResolutionSource(modifier, name);
        if (isOfClassNamed(o, "ContentArea"))
        {
            const auto* area = dynamic_cast<const Canvas*>(o);
            if (area != nullptr)
                name = "Content Area";
            return area;
        }
        if (castTo<Element>(o) != nullptr)
            return nullptr;
    }
    return nullptr;
}

void Mask::updateInheritedResolution()
{
    juce::String name;
    const Canvas* source = findResolutionSource(name);
    resolution.setInheritedSource(name + " Resolution", source);
    sourceSize = source != nullptr ? source->getSize() : glm::vec2(0.0f);
}

void Mask::accept(ElementVisitor& visitor)
{
    visitor.visitMask(*this);
}

void Mask::preUpdate(const FrameInformation& frame)
{
    updateInheritedResolution();
    AnnotatedElement::preUpdate(frame);
}

bool Mask::onPreload()
{
    updateInheritedResolution();
    return true;
}

glm::vec2 Mask::getSize() const
{
    if (!isNonZeroSize(sourceSize))
        const_cast<Mask*>(this)->updateInheritedResolution();
    return sourceSize;
}

glm::vec2 Mask::getResolution() const
{
    glm::vec2 current(resolution.getResolution());
    if (!isNonZeroSize(current))
    {
        const_cast<Mask*>(this)->updateInheritedResolution();
        current = glm::vec2(resolution.getResolution());
    }
    return current;
}

int countActiveMasks(const qix::OwnedVector<Mask>& masks)
{
    int count = 0;
    for (int i = 0; i < masks.size(); ++i)
        if (const Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
            ++count;
    return count;
}

Mask* getSingleActiveMask(const qix::OwnedVector<Mask>& masks)
{
    Mask* single = nullptr;
    for (int i = 0; i < masks.size(); ++i)
        if (Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
        {
            if (single != nullptr)
                return nullptr;
            single = mask;
        }
    return single;
}

int getMasksMultiSampling(const qix::OwnedVector<Mask>& masks)
{
    int largest = 1;
    for (int i = 0; i < masks.size(); ++i)
        if (const Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
            largest = std::max(largest, mask->getMultiSampling());
    return largest;
}

MaskCompositor::MaskCompositor()
{
    fullMask.opacity.setValue(1.0, false);
}

Texture* MaskCompositor::fullMaskAt(double opacity)
{
    fullMask.opacity.setValue(clampedOpacity(opacity), true);
    return &fullMask;
}

Texture* MaskCompositor::getCompositeTexture(const LayerTexture& input, const qix::OwnedVector<Mask>& masks,
                                             double opacity)
{
    if (countActiveMasks(masks) == 0)
        return fullMaskAt(opacity);

    Texture* texture = nullptr;
    double finalOpacity = opacity;
    Mask* single = getSingleActiveMask(masks);
    if (single != nullptr && single->getClassName() != "PolygonalMask")
    {
        const int64_t mode = single->blendingMode.getValue();
        const bool simple = mode == MaskBlendingMode::add || mode == MaskBlendingMode::replace;
        if (single->isValid() && simple)
        {
            texture = single->getMaskTexture(input);
            single->lastMaskTexture.set(texture, true);
            finalOpacity = opacity * single->opacity.getValue();
        }
        else if (mode == MaskBlendingMode::remove || mode == MaskBlendingMode::multiply)
            // Taking away from nothing, or scaling nothing, leaves the
            // whole layer to the modifier.
            return fullMaskAt(opacity);
        else
            texture =
                renderMasks(input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f), input, masks);
    }
    else
        texture = renderMasks(input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f), input, masks);

    if (texture == nullptr)
        return fullMaskAt(opacity);
    normalizeMask.maskTexture.set(texture, true);
    normalizeMask.opacity.setValue(clampedOpacity(finalOpacity), true);
    normalizeMask.invert.setValue(false, true);
    return &normalizeMask;
}

Texture* MaskCompositor::renderMasks(const glm::vec2& resolution, const LayerTexture& input,
                                     const qix::OwnedVector<Mask>& masks)
{
    return drawMasksTogether(frameBuffer, resolution, getMasksMultiSampling(masks), input, masks);
}

Texture* drawMasksTogether(FrameBufferRenderer& frameBuffer, const glm::vec2& resolution, int multiSampling,
                           const LayerTexture& input, const qix::OwnedVector<Mask>& masks)
{
    graphics::FrameBufferParameters& parameters = frameBuffer.parameters;
    if (parameters.renderTargets.size() == 0)
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::grayscale,
                                        graphics::PixelType::clamped8Bits, true, true, graphics::CubeFace::positiveX);
    // A canvas a document sends to infinity, past any int or below zero
    // has no pixels to draw: the full mask stands in, without asking the
    // graphics card for a target of that size.
    const glm::ivec2 size(std::max(0, roundedPixels(resolution.x)), std::max(0, roundedPixels(resolution.y)));
    if (size.x == 0 || size.y == 0 || size.x > largestResolutionSide || size.y > largestResolutionSide)
        return nullptr;
    frameBuffer.setResolution(size.x, size.y);
    parameters.multiSampling.setValue(multiSampling, true);

    uint64_t stamp = masks.getNumChanges();
    for (int i = 0; i < masks.size(); ++i)
        if (const Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
            stamp += mask->getChangeCount() + activeMaskStampTerm;
    stamp += parameters.getNumChanges();

    const auto signedStamp = static_cast<int64_t>(stamp);
    if (signedStamp != frameBuffer.lastRenderedFrame || frameBuffer.frameBuffer == nullptr)
    {
        if (!frameBuffer.bindFrameBuffer())
            return nullptr;
        frameBuffer.beginRender(glm::vec4(0.0f), false);
        for (int i = 0; i < masks.size(); ++i)
            if (Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
            {
                const ScopedElementTiming timing(*mask);
                mask->draw(*frameBuffer.renderer, input);
            }
        frameBuffer.endRender(signedStamp);
    }
    else
        for (int i = 0; i < masks.size(); ++i)
            if (Mask* mask = masks[i])
                mask->frameProfileRendered.setValue(false, true);

    return frameBuffer.outputTextures.empty() ? nullptr : frameBuffer.outputTextures.front().get();
}

bool ColorSelector::upgradeLegacyMask(qix::ObjectImporter& importer, const juce::String& name,
                                      qix::ObjectOwnedPointer& selector)
{
    if (name != "mask")
        return false;
    const qix::ObjectImporter::VariableScope scope(importer, name);
    if (!scope.isEntered())
        return false;
    const qix::State& current = importer.getCurrentState();
    if (current.getKind() != qix::State::Kind::OwnedPointer)
        return false;
    const qix::StatePtr old = current.getPointedState();
    if (old == nullptr || old->getClassExpression() == nullptr)
        return false;
    const juce::String oldClass = old->getClassExpression()->toString();
    const char* newClass = oldClass == "ColorKeyMask"  ? "KeyColorSelector"
                           : oldClass == "ChannelMask" ? "ChannelColorSelector"
                                                       : nullptr;
    if (newClass == nullptr)
        return false;
    qix::Class* selectorClass = qix::findClass(newClass);
    if (selectorClass == nullptr)
        return false;
    const qix::Ref<qix::Object> made(selectorClass->createObject());
    if (!made)
        return false;
    selector.set(made.get(), true);
    importer.pushState(old);
    for (int i = 0; i < old->getNumVariables(); ++i)
    {
        const juce::String variableName = old->getVariableEntry(i).name;
        if (variableName.isNotEmpty() && made->findVariableIndex(variableName) >= 0)
            made->loadVariable(importer, variableName);
    }
    importer.popState();
    return true;
}
} // namespace kavel
