#include <Plugins/Layer/Modifier/PositionModifier.h>

#include <KavelSDK/Layer/Canvas.h>

namespace kavel
{
namespace
{
void copySide(const FrameWrapMode& from, FrameWrapMode& to)
{
    if (to.getValue() != from.getValue())
        to.setValue(from.getValue());
}
} // namespace

Texture* PositionLayerModifier::modify(const LayerTexture& input)
{
    if (input.texture == nullptr)
        return nullptr;
    Transform2d* transform = getTransform(input);
    if (transform == nullptr)
        return nullptr;
    // A transform that shapes itself on the canvas learns its aspect ratio.
    if (auto* ratio = dynamic_cast<qix::Real*>(transform->getVariableByName("displayAspectRatio")))
    {
        const double aspect = input.canvas != nullptr ? static_cast<double>(input.canvas->getAspectRatio()) : 0.0;
        if (ratio->getValue() != aspect)
            ratio->setValue(aspect, true);
    }
    modified.inputTexture.set(input.texture, true);
    modified.maskTexture.set(applyMasks(input), true);
    modified.transform.set(transform, true);
    copySide(wrapModes.top, modified.wrapModes.top);
    copySide(wrapModes.bottom, modified.wrapModes.bottom);
    copySide(wrapModes.left, modified.wrapModes.left);
    copySide(wrapModes.right, modified.wrapModes.right);
    return &modified;
}

Transform2d* ShaderPositionLayerModifier::getTransform(const LayerTexture& /*input*/)
{
    return getShaderIfMade();
}
} // namespace kavel
