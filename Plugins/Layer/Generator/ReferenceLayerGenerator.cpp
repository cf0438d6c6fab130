#include <Plugins/Layer/Generator/ReferenceLayerGenerator.h>

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

namespace kavel
{
void ReferenceLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &referencer && origin != nullptr && origin->isInside(&referencer.address, false))
        updateSourceResolution();
    ReferenceBase::variableChanged(variable, origin);
}

void ReferenceLayerGenerator::update(const FrameInformation& frame)
{
    updateSourceResolution();
    ReferenceBase::update(frame);
}

Texture* ReferenceLayerGenerator::getSourceTexture()
{
    const TargetLock lock(referencer, referencer.shared.getValue());
    auto* target = castTo<LayerGenerator>(lock.get());
    if (target == nullptr || !target->isActivationOn())
        return nullptr;
    return target->updateTexture();
}

void ReferenceLayerGenerator::updateSourceResolution()
{
    const TargetLock lock(referencer, referencer.shared.getValue());
    const auto* target = castTo<LayerGenerator>(lock.get());
    if (target == nullptr)
        return;
    const glm::vec2 resolution = target->getResolution();
    const int width = truncatedPixels(resolution.x);
    const int height = truncatedPixels(resolution.y);
    if (width != sourceResolution.width.getValue() || height != sourceResolution.height.getValue())
        setSourceResolution(width, height);
}
} // namespace kavel
