#include <Plugins/Layer/Mask/CompositeMasks.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/HelpersHost.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/ObjectImporter.h>

#include <glm/matrix.hpp>

#include <algorithm>

namespace kavel
{
namespace
{
// Added per active child to the group's render stamp, so that a child
// switched off changes the stamp even when the other counts make up for it.
constexpr uint64_t activeChildStampTerm = 166451;
} // namespace

// --- LayerMask -------------------------------------------------------------------------------------------

LayerMask::LayerMask()
{
    loadDeclaredDefaults(*this);
}

glm::mat4 LayerMask::getCanvasToSquare() const
{
    Placement2d* placed = placement.get();
    return placed != nullptr ? glm::inverse(placed->getMatrix()) : glm::mat4(1.0f);
}

Texture* LayerMask::getMaskTexture(const LayerTexture& /*input*/)
{
    ColorSelector* selector = colorSelector.get();
    LayerGenerator* source = generator.get();
    if (selector == nullptr || source == nullptr)
        return nullptr;
    Texture* picture = source->updateTexture();
    if (picture == nullptr)
        return nullptr;
    texture.generatorTexture.set(picture, true);
    texture.colorSelector.set(selector, true);
    texture.transform.setMatrix(getCanvasToSquare());
    passInverseOn(*this, texture);
    return &texture;
}

void LayerMask::draw(GraphicsRenderer& renderer, const LayerTexture& input)
{
    if (inverse.getValue())
    {
        Mask::draw(renderer, input);
        return;
    }
    Texture* drawn = getMaskTexture(input);
    lastMaskTexture.set(drawn, true);
    if (drawn == nullptr)
        return;
    // Drawn on the placement's quad, whose texture coordinates are the point
    // on the square already: only the placed area is touched.
    texture.inverse.setValue(false, true);
    texture.transform.setMatrix(glm::mat4(1.0f));
    renderer.pushBlendingMode(MaskBlendingMode::getGraphicsBlendingMode(blendingMode.getValue()));
    const qix::Ref<Transform2d> transform = placement.get() != nullptr ? placement->getTransform2d() : nullptr;
    renderer.drawTextureOnTransform(&texture, transform.get(), opacity.getValue());
    renderer.popBlendingMode();
}

const Canvas* LayerMask::getPlacementCanvas(const qix::Object* child) const
{
    if (child != nullptr && child->isInside(&placement, false))
        return generator.get();
    return Mask::getPlacementCanvas(child);
}

bool LayerMask::hitTest(const glm::vec3& point, glm::vec3& hitPoint)
{
    const glm::vec3 q = transformPointProjective(getCanvasToSquare(), point);
    if (q.x < 0.0f || q.x > 1.0f || q.y < 0.0f || q.y > 1.0f)
        return false;
    hitPoint = q;
    return true;
}

bool LayerMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "channel")
    {
        auto* channelSelector = castTo<ChannelColorSelector>(colorSelector.get());
        return channelSelector != nullptr && importer.importVariable(name, channelSelector->channel);
    }
    if (name == "level")
        return true;
    if (ColorSelector::upgradeLegacyMask(importer, name, colorSelector))
        return true;
    return Mask::loadVariable(importer, name);
}

// --- GroupMask -------------------------------------------------------------------------------------------

Texture* GroupMask::getMaskTexture(const LayerTexture& input)
{
    const glm::vec2 resolution = getResolution();
    graphics::FrameBufferParameters& parameters = frameBuffer.parameters;
    if (parameters.renderTargets.size() == 0)
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::grayscale,
                                        graphics::PixelType::clamped8Bits, true, true, graphics::CubeFace::positiveX);
    // A resolution past any target the graphics card can make, or of no
    // pixels, has no frame to draw.
    const glm::ivec2 size(std::max(0, roundedPixels(resolution.x)), std::max(0, roundedPixels(resolution.y)));
    if (size.x == 0 || size.y == 0 || size.x > largestResolutionSide || size.y > largestResolutionSide)
        return nullptr;
    frameBuffer.setResolution(size.x, size.y);
    parameters.multiSampling.setValue(getMultiSampling(), true);

    uint64_t stamp = masks.getNumChanges();
    for (int i = 0; i < masks.size(); ++i)
        if (const Mask* mask = masks[i]; mask != nullptr && mask->isActivationOn())
            stamp += mask->getChangeCount() + activeChildStampTerm;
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

    if (frameBuffer.outputTextures.empty())
        return nullptr;
    texture.texture.set(frameBuffer.outputTextures.front().get(), true);
    passInverseOn(*this, texture);
    return &texture;
}

void GroupMask::acceptMaskVisitor(HelpersHost& visitor)
{
    for (int i = 0; i < masks.size(); ++i)
        if (Mask* mask = masks[i])
            mask->acceptMaskVisitor(visitor);
    Mask::acceptMaskVisitor(visitor);
}

bool GroupMask::onPreload()
{
    frameBuffer.initialize(getGraphicsContext(), this, juce::String(), false);
    return Mask::onPreload();
}

void GroupMask::onUnload()
{
    texture.texture.set(nullptr, true);
    frameBuffer.release();
    Mask::onUnload();
}

int GroupMask::getMultiSampling() const
{
    return getMasksMultiSampling(masks);
}
} // namespace kavel
