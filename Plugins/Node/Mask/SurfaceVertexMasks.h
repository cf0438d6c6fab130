#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Tool/OwnNoisePointer.h>

#include <Plugins/Node/Mask/ColorVertexMask.kglsl.h>
#include <Plugins/Node/Mask/FunctionVertexMask.kglsl.h>
#include <Plugins/Node/Mask/LayerVertexMask.kglsl.h>
#include <Plugins/Node/Mask/NoiseVertexMask.kglsl.h>
#include <Plugins/Node/Mask/TextureCoordinateVertexMask.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>

namespace kavel
{
// Which texture-coordinate value a texture-coordinate mask reads: u, v, the
// angle around the texture's centre (0 to 1 over a turn) or the distance
// from it (1 at the corners).
class TextureCoordinateChoice : public qix::Enumeration
{
public:
    enum : int32_t
    {
        horizontal = 0,
        vertical = 1,
        angle = 2,
        radius = 3
    };

    QIX_ENUMERATION(TextureCoordinateChoice, .elements = {{"horizontal", horizontal, "Horizontal"},
                                                          {"vertical", vertical, "Vertical"},
                                                          {"angle", angle, "Angle"},
                                                          {"radius", radius, "Radius"}})
};

// A texture coordinate of the vertex, folded into 0..1 by the wrap modes
// outside it, or the angle or distance around the texture's centre.
class TextureCoordinateVertexMask : public VertexMask
{
public:
    TextureCoordinateChoice coordinate;
    CoordinateWrapModes wrapMode;

    QIX_CLASS(TextureCoordinateVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_TextureCoordinateVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/TextureCoordinateVertexMask.kglsl\""},
                             {"geometryRequirement", "\"texCoords\""}},
              .members = {{QIX_MEMBER(coordinate)}, {QIX_MEMBER(wrapMode)}})
};

// The vertex colour through a colour selector.
class ColorVertexMask : public VertexMask
{
public:
    ColorVertexMask();

    qix::OwnedPointer<ColorSelector> colorSelector;

    QIX_CLASS(ColorVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_ColorVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/ColorVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(colorSelector), .attributes = {{"default", "=> 'ChannelColorSelector void"}}}})
};

// Another mask's value through a function of percentages.
class FunctionVertexMask : public VertexMask
{
public:
    FunctionVertexMask();

    qix::OwnedPointer<VertexMask> mask;
    qix::OwnedPointer<Function> function;

    bool checkValidity(qix::SuccessStatus& result) override;
    // The mask, then its inner mask's helpers.
    void addHelpers(GraphicsRenderer& renderer) override;
    // Its own requirement, then the inner mask's check; false without one.
    bool checkGeometry(Geometry& geometry) override;

    QIX_CLASS(FunctionVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_FunctionVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/FunctionVertexMask.kglsl\""}},
              .members = {
                  {QIX_MEMBER(mask), .attributes = {{"default", "=> 'TextureCoordinateVertexMask void"},
                                                    {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(function), .type = "OwnedPointer(Function({input=Percentage,output=Percentage}))",
                   .attributes = {{"default", "=> 'ParametricScalarFunction({input=Percentage,output=Percentage}) "
                                              "{shape = => 'LinearRampFunctionShape void, "
                                              "parameters = {period=1.0, maximum=1.0, wrapMode=\"clamp\"}}"},
                                  {"propagateChildrenChanges", "True"}}}})
};

// A 3D noise at the vertex's position, drifting as its own transport runs.
// The shader reads the noise through `noiseShader`, which points at `noise`
// of the same mask whatever is copied into the mask: the shader machinery
// binds the shading elements that members point at.
class NoiseVertexMask : public VertexMask
{
public:
    NoiseVertexMask();

    ProcessedNoiseFunction noise;
    StandalonePlayableCueTransport transport;
    OwnNoisePointer noiseShader;

    QIX_CLASS(NoiseVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_NoiseVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/NoiseVertexMask.kglsl\""}},
              .members = {
                  {QIX_MEMBER(noise)},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(noiseShader), .type = "WeakPointer(NoiseFunction)",
                   .attributes = {{"internal", "True"}, {"dynamic", "True"}}}})
};

// A layer generator's picture, evaluated once per use in a frame, read
// through a colour selector where two other masks put the vertex.
class LayerVertexMask : public VertexMask
{
public:
    LayerVertexMask();

    qix::OwnedPointer<VertexMask> horizontal;
    qix::OwnedPointer<VertexMask> vertical;
    qix::OwnedPointer<LayerGenerator> generator;
    qix::OwnedPointer<ColorSelector> colorSelector;
    qix::WeakPointer<Texture> generatorTexture;

    // Older documents held a colour mask as "mask", now the selector.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    Element* getContentElement() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // The default name, then the generator's name.
    juce::String getDefaultFriendlyName() const override;
    void onUnload() override;
    // The mask, then the helpers of its two coordinate masks.
    void addHelpers(GraphicsRenderer& renderer) override;
    // Every part there and accepting the geometry, then the generator's
    // picture for this use; false at the first part missing.
    bool checkGeometry(Geometry& geometry) override;

    QIX_CLASS(LayerVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_LayerVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/LayerVertexMask.kglsl\""}},
              .members = {
                  {QIX_MEMBER(horizontal),
                   .attributes = {{"default", "=> 'TextureCoordinateVertexMask {coordinate=\"horizontal\"}"},
                                  {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(vertical),
                   .attributes = {{"default", "=> 'TextureCoordinateVertexMask {coordinate=\"vertical\"}"},
                                  {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(generator),
                   .attributes = {{"default", "=> 'UniformLayerGenerator {color = {red = 1., green = 1., blue = 1.}}"},
                                  {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(colorSelector), .attributes = {{"default", "=> 'ChannelColorSelector void"}}},
                  {QIX_MEMBER(generatorTexture), .attributes = {{"internal", "True"}}}})
};
} // namespace kavel
