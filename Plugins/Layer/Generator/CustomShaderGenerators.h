#pragma once

#include <Plugins/Layer/Generator/CustomShaderTexture.kglsl.h>
#include <Plugins/Layer/Generator/ShaderToyTexture.kglsl.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/CustomShader.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/Sampler.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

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

// The texture of a shader written as for ShaderToy: the source's
// `mainImage` writes the colour of each pixel from its pixel coordinate and
// reads the inputs below, which the generator sets every frame.
class ShaderToyTexture : public CustomShader<Texture>
{
public:
    static constexpr int numChannels = 4;

    graphics::Vector3d iResolution{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};
    qix::PositiveReal iTime;
    qix::PositiveReal iTimeDelta;
    qix::PositiveInteger iFrame;
    graphics::Vector4d iMouse;
    graphics::Sampler2d iChannel0;
    graphics::Sampler2d iChannel1;
    graphics::Sampler2d iChannel2;
    graphics::Sampler2d iChannel3;
    graphics::Vector3d iChannelResolution0{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};
    graphics::Vector3d iChannelResolution1{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};
    graphics::Vector3d iChannelResolution2{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};
    graphics::Vector3d iChannelResolution3{qix::Real::getStaticClass(), 0.0, 0.0, 1.0};

    graphics::Sampler2d& getChannel(int index);
    graphics::Vector3d& getChannelResolution(int index);

    // The frame number changes every frame: it stays a uniform, never a
    // choice the program is made for.
    QIX_CLASS(ShaderToyTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_ShaderToyTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/ShaderToyTexture.kglsl\""},
                             {"baseLookupCost", "5.0"}},
              .members = {
                  {.name = "sourceCode",
                   .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode)},
                  {QIX_MEMBER(iResolution), .type = "Vector3d(Real)", .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iTime), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iTimeDelta), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iFrame), .attributes = {{"internal", "True"}, {"dynamic", "True"}}},
                  {QIX_MEMBER(iMouse), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannel0), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannel1), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannel2), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannel3), .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannelResolution0), .type = "Vector3d(Real)", .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannelResolution1), .type = "Vector3d(Real)", .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannelResolution2), .type = "Vector3d(Real)", .attributes = {{"internal", "True"}}},
                  {QIX_MEMBER(iChannelResolution3), .type = "Vector3d(Real)", .attributes = {{"internal", "True"}}}})
};

// A picture drawn by a shader written as for ShaderToy: its member "image"
// is the source, whose uniforms become its dynamic variables. Its transport
// gives the time, its mouse members play the mouse, and its four channel
// generators are rendered each frame into textures the source samples.
class ShaderToyLayerGenerator : public ShaderElement<ConfigurableResolutionLayerGenerator, ShaderToyTexture>
{
public:
    static constexpr int numChannels = ShaderToyTexture::numChannels;
    static constexpr const char* defaultSource = "void mainImage( out vec4 fragColor, in vec2 fragCoord )\n"
                                                 "{\n"
                                                 "  vec2 uv = fragCoord.xy / iResolution.xy;\n"
                                                 "  fragColor = vec4(uv,0.5+0.5*sin(iTime),1.0);\n"
                                                 "}\n";
    static constexpr const char* channelDefault =
        "=> 'UniformLayerGenerator {color = {red = 0.0, green = 0.0, blue = 0.0, alpha = 1.0}}";

    ShaderToyLayerGenerator();

    StandalonePlayableCueTransport transport;
    Canvas2dPosition mousePosition{glm::vec2(0.5f, 0.5f)};
    qix::Boolean mouseDown{true};
    qix::OwnedPointer<LayerGenerator> channel0;
    qix::OwnedPointer<LayerGenerator> channel1;
    qix::OwnedPointer<LayerGenerator> channel2;
    qix::OwnedPointer<LayerGenerator> channel3;

    qix::OwnedPointer<LayerGenerator>& getChannel(int index);
    // The renderer of a channel's picture; made by the preload.
    FrameBufferRenderer& getChannelRenderer(int index) { return channelRenderers[index]; }

    // The member "image" is the embedded texture's source.
    qix::Object* getVariable(int index) const override;
    // Its own transport, whatever its dynamic variables hold.
    qix::Object* findTransport() const override { return const_cast<StandalonePlayableCueTransport*>(&transport); }
    bool onPreload() override;
    void onUnload() override;
    // The texture with its inputs set for this frame, after each channel's
    // picture was rendered; none when a channel gives none.
    Texture* getTexture() override;

    QIX_CLASS(ShaderToyLayerGenerator, ConfigurableResolutionLayerGenerator,
              .members = {
                  {.name = "image",
                   .type = "ShaderSourceCode",
                   .attributes = {{"default", "\"void mainImage( out vec4 fragColor, in vec2 fragCoord )\n"
                                              "{\n"
                                              "  vec2 uv = fragCoord.xy / iResolution.xy;\n"
                                              "  fragColor = vec4(uv,0.5+0.5*sin(iTime),1.0);\n"
                                              "}\n\""}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(mousePosition), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(mouseDown), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(channel0), .attributes = {{"default", channelDefault}, {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(channel1), .attributes = {{"default", channelDefault}, {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(channel2), .attributes = {{"default", channelDefault}, {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(channel3), .attributes = {{"default", channelDefault}, {"displayInElementTree", "True"}}},
                  {.name = "dynamicVariables",
                   .member = static_cast<CustomShaderDynamicVariableVector QixThisClass::*>(
                       &QixThisClass::dynamicVariables)}})

private:
    FrameBufferRenderer channelRenderers[numChannels];
};
} // namespace kavel
