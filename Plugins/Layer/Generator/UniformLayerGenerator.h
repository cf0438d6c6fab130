#pragma once

#include <KavelSDK/Layer/LayerGenerator.h>

namespace kavel
{
// One colour over the whole canvas: the shader-based generator of a uniform
// texture, whose members are the texture's (its `color`). Its class object
// is a hosted-members class over "ShaderBasedLayerGenerator(UniformTexture)".
class UniformLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    QIX_CLASS(UniformLayerGenerator, ShaderBasedLayerGenerator, .attributes = {{"mainValue", "\"color\""}})
};
} // namespace kavel
