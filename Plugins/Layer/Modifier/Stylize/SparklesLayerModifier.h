#pragma once

#include <Plugins/Layer/Modifier/Stylize/SparklesFinalTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/SparklesFragmentColorShader.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/SparklesGeometryShader.kglsl.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace qix
{
class Class;
}

namespace kavel
{
// Moves each candidate point up the brightness of `texture` and emits a
// quad centred where it stopped when the brightness it met varied by more
// than `intensityThreshold`; `sizeFunction` scales the quad's `size` point
// by point.
class SparklesGeometryShader : public graphics::GeometryShader
{
public:
    SparklesGeometryShader();

    Canvas2dSize size;
    qix::WeakPointer<Texture> texture;
    qix::PositiveInteger attractionIterations{10};
    qix::Percentage attractionStep{0.1};
    qix::Percentage intensityThreshold;
    qix::OwnedPointer<VertexMask> sizeFunction;

    QIX_CLASS(SparklesGeometryShader, GeometryShader,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_SparklesGeometryShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/SparklesGeometryShader.kglsl\""},
                             {"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"triangles\""}},
              .members = {{QIX_MEMBER(size), .attributes = {{"default", "{width=16.0, height=16.0, linked=True, "
                                                                        "unit=\"pixels\"}"}}},
                          {QIX_MEMBER(texture)},
                          {QIX_MEMBER(attractionIterations), .attributes = {{"default", "10"}}},
                          {QIX_MEMBER(attractionStep), .attributes = {{"default", "0.1"}}},
                          {QIX_MEMBER(intensityThreshold)},
                          {QIX_MEMBER(sizeFunction)}})
};

// A sprite: the first of `textures` at the sprite's coordinates, tinted by
// the colour its point carries, its alpha times `lightness`.
class SparklesFragmentColorShader : public FragmentColorShader
{
public:
    qix::Selection<Texture> textures;
    qix::Percentage lightness;

    QIX_CLASS(SparklesFragmentColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_SparklesFragmentColorShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/SparklesFragmentColorShader.kglsl\""}},
              .members = {{QIX_MEMBER(textures)}, {QIX_MEMBER(lightness)}})
};

// The sprites added over the input, whose alpha goes to `sourceLevel` where
// the mask covers it.
class SparklesFinalTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;
    qix::WeakPointer<Texture> sparklesTexture;
    qix::Percentage sourceLevel;

    QIX_CLASS(SparklesFinalTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_SparklesFinalTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/SparklesFinalTexture.kglsl\""},
                             {"baseLookupCost", "0.5"}},
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(maskTexture)},
                          {QIX_MEMBER(sparklesTexture)},
                          {QIX_MEMBER(sourceLevel)}})
};

// Glints at the layer's locally brightest points: a grid of candidate
// points climbs the masked layer's brightness in a geometry stage, the
// sprites are added into a transparent target of the canvas's size, and the
// final texture adds them over the layer. Its parameters are the embedded
// objects' own members (the class object hands them out), with defaults of
// its own; `sprites` are child generators, of which the first active one
// with a picture gives the sprite image. Rendering thread only.
class SparklesLayerModifier : public LayerModifier
{
public:
    SparklesLayerModifier();
    ~SparklesLayerModifier() override;

    qix::OwnedVector<LayerGenerator> sprites;

    // None without input texture or canvas, or when the sprite target
    // cannot be bound; a grid or draw that fails leaves the target clear.
    Texture* modify(const LayerTexture& input) override;
    bool onPreload() override;
    void onUnload() override;
    // A new precision reaches the plane first, which rebuilds its grid.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The current frame number: the sprites are drawn anew every frame.
    uint64_t getChangeCount() const override;

    PlaneGeometry& getPlane() noexcept { return plane; }
    SparklesGeometryShader& getGeometryShader() noexcept { return geometryShader; }
    SparklesFragmentColorShader& getFragmentShader() noexcept { return fragmentShader; }
    SparklesFinalTexture& getFinalTexture() noexcept { return finalTexture; }
    ApplyMaskTexture& getApplyMaskTexture() noexcept { return applyMask; }
    FrameBufferRenderer& getSparklesRenderer() noexcept { return sparklesRenderer; }

    // The embedded object's member that the modifier's own declared member
    // of that index is (precision, attractionIterations, attractionStep,
    // intensityThreshold, size, sizeFunction, lightness, sourceLevel); none
    // for the others.
    qix::Object* getOfferedMember(int ownIndex) noexcept;

    // The class object that hands out the embedded objects' members.
    static qix::Class* createSparklesLayerModifierClass();

private:
    ApplyMaskTexture applyMask;
    FrameBufferRenderer sparklesRenderer;
    PlaneGeometry plane;
    SparklesGeometryShader geometryShader;
    SparklesFragmentColorShader fragmentShader;
    SparklesFinalTexture finalTexture;

    // The parameters held by the embedded objects have no field of the
    // modifier's own: the class object maps them.
    QIX_CLASS(SparklesLayerModifier, LayerModifier,
              .members = {
                  {.name = "precision", .type = "Precision2d", .attributes = {{"default", "{x=100, y=100}"}}},
                  {.name = "attractionIterations", .type = "PositiveInteger", .attributes = {{"default", "10"}}},
                  {.name = "attractionStep", .type = "Percentage", .attributes = {{"default", "0.1"}}},
                  {.name = "intensityThreshold", .type = "Percentage", .attributes = {{"default", "0.5"}}},
                  {.name = "size",
                   .type = "Canvas2dSize",
                   .attributes = {{"default", "{width=1.0, height=1.0, linked=True, unit=\"pixels\"}"}}},
                  {.name = "sizeFunction",
                   .type = "OwnedPointer(VertexMask)",
                   .attributes = {{"default", "=> 'RandomVertexMask void"}}},
                  {.name = "lightness", .type = "Percentage", .attributes = {{"default", "1.0"}}},
                  {.name = "sourceLevel", .type = "Percentage", .attributes = {{"default", "1.0"}}},
                  {QIX_MEMBER(sprites),
                   .attributes = {{"default", "{=> 'RadialGradientLayerGenerator {\n"
                                              "beginColor = {red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0},\n"
                                              "endColor = {red = 1.0, green = 1.0, blue = 1.0, alpha = 0.0}\n"
                                              "}}"}}}})
};
} // namespace kavel
