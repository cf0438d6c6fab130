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
    Texture* drawn = drawMasksTogether(frameBuffer, getResolution(), getMultiSampling(), input, masks);
    if (drawn == nullptr)
        return nullptr;
    texture.texture.set(drawn, true);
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
