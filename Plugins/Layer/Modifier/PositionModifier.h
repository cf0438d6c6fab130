#pragma once

#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

namespace kavel
{
// A layer modifier that reads its input at positions moved by a 2D
// transform (output point to input point), mixed with the unmoved position
// by its mask, through its wrap modes outside the unit square.
class PositionLayerModifier : public LayerModifier
{
public:
    // Repeated on every side, as declared.
    PositionLayerModifier() { wrapModes.setAll(FrameWrapMode::repeat); }

    FrameWrapModes wrapModes;

    // The transform to read the input through for this input; none when
    // there is none this frame.
    virtual Transform2d* getTransform(const LayerTexture& input) = 0;

    // None without input texture or transform; otherwise the one texture
    // of the modifier, rewired to the input, the mask and the transform.
    Texture* modify(const LayerTexture& input) override;

    ModifyPositionTexture& getModifyPositionTexture() noexcept { return modified; }

private:
    ModifyPositionTexture modified;

    QIX_CLASS(PositionLayerModifier, LayerModifier, .abstract = true,
              .members = {{QIX_MEMBER(wrapModes),
                           .attributes = {{"default", "{top = \"repeat\", bottom = \"repeat\", left = \"repeat\", "
                                                      "right = \"repeat\"}"},
                                          {"advanced", "True"}}}})
};

class ShaderPositionLayerModifierClassGenerator;

// A position modifier whose transform is the shader object of the class
// its class names in "shader": "ShaderPositionLayerModifier(X)" moves its
// input through the transform class X.
class ShaderPositionLayerModifier : public ShaderHost<PositionLayerModifier, Transform2d>
{
public:
    // The hosted transform as it is: it is made when the class's members
    // are first reached, not here.
    Transform2d* getTransform(const LayerTexture& input) override;

    QIX_CLASS(ShaderPositionLayerModifier, PositionLayerModifier, .abstract = true,
              .templates = {{.name = "ShaderPositionLayerModifier",
                             .create = &qix::makeGenerator<ShaderPositionLayerModifierClassGenerator>}})
};

class ShaderPositionLayerModifierClassGenerator : public OneParameterClassGenerator<ShaderPositionLayerModifier>
{
public:
    using ShaderPositionLayerModifierClass = GeneratedClass;
    ShaderPositionLayerModifierClassGenerator() : OneParameterClassGenerator("ShaderPositionLayerModifier", "shader") {}
};
} // namespace kavel
