#include <Plugins/Layer/Modifier/ColorModifier.h>

namespace kavel
{
Texture* ColorLayerModifier::modify(const LayerTexture& input)
{
    modified.inputTexture.set(input.texture, true);
    modified.maskTexture.set(applyMasks(input), true);
    modified.colorModifier.set(getShader(), true);
    return &modified;
}

bool ColorFragmentModifier::onPreload()
{
    colorModifier.set(getShader(), true);
    return true;
}
} // namespace kavel
