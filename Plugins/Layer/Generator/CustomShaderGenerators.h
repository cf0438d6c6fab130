#pragma once

#include <Plugins/Layer/Generator/DeclaredLayerGenerators.h>

#include <Plugins/Layer/Generator/CustomShaderTexture.kglsl.h>

#include <KavelSDK/Graphics/CustomShader.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

namespace kavel
{
// The texture of a shader the user writes: the colour of a pixel is what the
// source's `main` (uv, dx, dy) gives for its position and their derivatives.
class CustomShaderTexture : public CustomShader<LeafTexture>
{
public:
    QIX_CLASS(CustomShaderTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_CustomShaderTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/CustomShaderTexture.kglsl\""}},
              .members = {
                  {.name = "sourceCode",
                   .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode)}})
};

// A picture drawn by a shader the user writes: its member "texture" is the
// source, whose uniforms become its dynamic variables.
class ShaderLayerGenerator : public ShaderElement<ConfigurableResolutionLayerGenerator, CustomShaderTexture>
{
public:
    static constexpr const char* defaultSource =
        "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(uv.x, uv.y, 1.0, 1.0);}";

    ShaderLayerGenerator() { texture.sourceCode.setValue(defaultSource, false); }

    // The texture at the generator's resolution.
    Texture* getTexture() override
    {
        const glm::vec2 size = getResolution();
        texture.resolution.width.setValue(static_cast<int>(size.x), true);
        texture.resolution.height.setValue(static_cast<int>(size.y), true);
        return &texture;
    }

    QIX_CLASS(ShaderLayerGenerator, ConfigurableResolutionLayerGenerator,
              .members = {
                  {.name = "texture",
                   .type = "ShaderSourceCode",
                   .attributes = {{"default", "\"vec4 main(vec2 uv, vec2 dx, vec2 dy) {return vec4(uv.x, uv.y, 1.0, "
                                              "1.0);}\""}}},
                  {.name = "dynamicVariables",
                   .member = static_cast<CustomShaderDynamicVariableVector QixThisClass::*>(
                       &QixThisClass::dynamicVariables)}})
};

// The texture of a shader written as for ShaderToy.
class ShaderToyTexture : public Texture
{
public:
    QIX_CLASS(ShaderToyTexture, Texture, .attributes = {{"baseLookupCost", "5.0"}})
};

// A picture drawn by a shader written as for ShaderToy.
class ShaderToyLayerGenerator : public DeclaredConfigurableResolutionLayerGenerator
{
public:
    QIX_CLASS(ShaderToyLayerGenerator, ConfigurableResolutionLayerGenerator)
};
} // namespace kavel
