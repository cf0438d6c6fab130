#include <Plugins/Layer/Modifier/Distort/DistortTransforms.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
Scroll2dTransform::Scroll2dTransform() : anchor(glm::vec2(0.5f, 0.5f))
{
}

Kaleidoscope2dTransform::Kaleidoscope2dTransform()
    : nbRepeat(2, 2), scale(qix::Real::getStaticClass(), 1.0, 1.0), center(glm::vec2(0.0f, 0.0f))
{
    nbRepeat.uniform.setValue(false, false);
    scale.linked.setValue(true, false);
}

Swirl2dTransform::Swirl2dTransform() : strength(5.0 * juce::MathConstants<double>::pi / 180.0)
{
    ellipse.size.setSize(0.75, 0.75, false);
    function.setClass(qix::findClass(functionClassExpression));
}

Displace2dTransform::Displace2dTransform() : mapScale(qix::Real::getStaticClass(), 1.0, 1.0)
{
    mapScale.linked.setValue(true, false);
}

Droste2dTransform::Droste2dTransform()
{
    transport.length.setValue(CueTransport::endless, false);
}

DisplaceLayerModifier::DisplaceLayerModifier()
{
    // Made by its class, the noise takes its declared defaults.
    qix::Class* noiseClass = qix::findClass("NoiseLayerGenerator");
    const qix::Ref<qix::Object> made(noiseClass != nullptr ? noiseClass->createObject() : nullptr);
    if (auto* generator = dynamic_cast<LayerGenerator*>(made.get()))
        displacementMap.set(generator, false);
}

Transform2d* DisplaceLayerModifier::getTransform(const LayerTexture& input)
{
    auto* transform = dynamic_cast<Displace2dTransform*>(getShader());
    if (transform == nullptr)
        return nullptr;
    LayerGenerator* map = displacementMap.get();
    if (map == nullptr)
        return nullptr;
    Texture* mapTexture = map->updateTexture();
    if (mapTexture == nullptr)
        return nullptr;
    if (transform->displacementMap.get() != mapTexture)
        transform->displacementMap.set(mapTexture, true);
    // A canvas side of 0 (or none at all) is taken as the 1024 pixels frame
    // buffers get: every read point divides by the resolution.
    const glm::ivec2 resolution = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024, 1024);
    if (transform->resolution.width.getValue() != resolution.x)
        transform->resolution.width.setValue(resolution.x, true);
    if (transform->resolution.height.getValue() != resolution.y)
        transform->resolution.height.setValue(resolution.y, true);
    return transform;
}

bool DisplaceLayerModifier::checkValidity(qix::SuccessStatus& result)
{
    if (displacementMap.get() == nullptr)
    {
        result.setError("Missing displacement map");
        return false;
    }
    return ShaderPositionLayerModifier::checkValidity(result);
}
} // namespace kavel
