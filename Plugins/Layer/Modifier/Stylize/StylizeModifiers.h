#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/Stylize/ChromaticAberrationModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/EmbossModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/PixelateModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/RGBSeparateModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/SharpenModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/SobelModifiedTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Stylize/TilesModifiedTexture.kglsl.h>

#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// --- Convolutions -----------------------------------------------------------------------------

// A 3 x 3 sharpening of the input, `size` apart (one pixel by default): the
// centre 5 against its four direct neighbours, or with `sharpenMore` 9
// against all eight; clamped to [0, 1].
class SharpenModifiedTexture : public ModifiedTexture
{
public:
    SharpenModifiedTexture();

    Canvas2dSize size;
    qix::Boolean sharpenMore;

    QIX_CLASS(SharpenModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_SharpenModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/SharpenModifiedTexture.kglsl\""},
                             {"baseLookupCost", "0.5"},
                             {"inputTextureNumLookups", "10"}},
              .members = {{QIX_MEMBER(size), .attributes = {{"default", "{width=1.0, height=1.0, linked=True, "
                                                                        "unit=\"pixels\"}"}}},
                          {QIX_MEMBER(sharpenMore)}})
};

class SharpenLayerModifier : public ModifiedTextureLayerModifier
{
public:
    QIX_CLASS(SharpenLayerModifier, ModifiedTextureLayerModifier)
};

class EmbossTypeList : public qix::Enumeration
{
public:
    enum : int32_t
    {
        emboss = 0,
        edgeDetection = 1
    };

    QIX_ENUMERATION(EmbossTypeList, .elements = {{"emboss", emboss}, {"edgeDetection", edgeDetection}})
};

// A relief (twice the upper-left neighbour less the centre and the
// lower-right one) or a Laplacian, around mid-grey; not clamped.
class EmbossModifiedTexture : public ModifiedTexture
{
public:
    EmbossModifiedTexture();

    Canvas2dSize size;
    EmbossTypeList type;

    QIX_CLASS(EmbossModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_EmbossModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/EmbossModifiedTexture.kglsl\""},
                             {"baseLookupCost", "1.2"},
                             {"inputTextureNumLookups", "8"}},
              .members = {{QIX_MEMBER(size), .attributes = {{"default", "{width=1.0, height=1.0, linked=True, "
                                                                        "unit=\"pixels\"}"}}},
                          {QIX_MEMBER(type)}})
};

class EmbossLayerModifier : public ModifiedTextureLayerModifier
{
public:
    QIX_CLASS(EmbossLayerModifier, ModifiedTextureLayerModifier)
};

// Sobel edges: where the luminance of the gradient reaches `threshold`, the
// edge colour (or the source's), over the source at `sourceLevel` through
// the blending technique the layer modifier sets.
class SobelModifiedTexture : public ModifiedTexture
{
public:
    SobelModifiedTexture();

    qix::WeakPointer<BlendingModeTechnique> blendingMode;
    Canvas2dSize size;
    qix::Percentage threshold{0.4};
    qix::ColorWithAlpha edgesColor{0.0, 0.0, 0.0, 1.0};
    qix::Boolean colorizeEdgesWithSource;
    // Kept and shown; the shading does not read it.
    qix::Boolean drawEdgesUnderSource;
    qix::Percentage sourceLevel;

    QIX_CLASS(
        SobelModifiedTexture, ModifiedTexture,
        .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_SobelModifiedTexture},
                       {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Stylize/SobelModifiedTexture.kglsl\""},
                       {"baseLookupCost", "3.0"},
                       {"inputTextureNumLookups", "20"}},
        .members = {{QIX_MEMBER(blendingMode)},
                    {QIX_MEMBER(size), .attributes = {{"default", "{width=1.0, height=1.0, linked=True, "
                                                                  "unit=\"pixels\"}"}}},
                    {QIX_MEMBER(threshold), .attributes = {{"default", "0.4"}}},
                    {QIX_MEMBER(edgesColor), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"}}},
                    {QIX_MEMBER(colorizeEdgesWithSource), .attributes = {{"default", "False"}}},
                    {QIX_MEMBER(drawEdgesUnderSource), .attributes = {{"default", "False"}}},
                    {QIX_MEMBER(sourceLevel)}})
};

// The Sobel block's parameters with a blending mode of its own, whose
// shared technique it hands the block at every modify; "passThrough", which
// has none, blends as "normal".
class SobelLayerModifier : public ModifiedTextureLayerModifier
{
public:
    BlendingMode blendingMode{BlendingMode::normal};

    Texture* modify(const LayerTexture& input) override;
    // Older documents stored the mode as a blending object: the first mode
    // whose display name is that object's class's friendly name.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(SobelLayerModifier, ModifiedTextureLayerModifier,
              .members = {{QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}}})
};

// --- Colour separations -----------------------------------------------------------------------

class RGBSeparateAlphaProcessing : public qix::Enumeration
{
public:
    enum : int32_t
    {
        separateAlpha = 0,
        conserveAlpha = 1
    };

    QIX_ENUMERATION(RGBSeparateAlphaProcessing,
                    .elements = {{"separateAlpha", separateAlpha}, {"conserveAlpha", conserveAlpha}})
};

// Three samples shifted by `radius` pixels in their own directions and
// scaled about the centre, recombined through three hue-rotated primaries.
class RGBSeparateModifiedTexture : public ModifiedTexture
{
public:
    RGBSeparateModifiedTexture();

    FrameWrapModes wrapModes;
    Canvas2dSize size;
    qix::Percentage sourceLevel;
    qix::Percentage hue;
    qix::Real scale{-0.005};
    Size3d radius;
    qix::Angle redAngle;
    qix::Angle greenAngle;
    qix::Angle blueAngle;
    qix::Boolean normalized;
    RGBSeparateAlphaProcessing alphaProcessing;

    QIX_CLASS(RGBSeparateModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_RGBSeparateModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/RGBSeparateModifiedTexture.kglsl\""},
                             {"baseLookupCost", "3.0"},
                             {"inputTextureNumLookups", "4"}},
              .members = {{QIX_MEMBER(wrapModes)},
                          {QIX_MEMBER(size), .attributes = {{"default", "{width=1.0, height=1.0, linked=True, "
                                                                        "unit=\"pixels\"}"}}},
                          {QIX_MEMBER(sourceLevel), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(hue), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(scale), .attributes = {{"default", "-0.005"}}},
                          {QIX_MEMBER(radius), .type = "Size3d(PositivePixels)",
                           .attributes = {{"default", "{linked=True, x=5.0, y=5.0, z=5.0}"}}},
                          {QIX_MEMBER(redAngle)},
                          {QIX_MEMBER(greenAngle), .attributes = {{"default", "2.0943951023931954923084289221863"}}},
                          {QIX_MEMBER(blueAngle), .attributes = {{"default", "4.1887902047863909846168578443727"}}},
                          {QIX_MEMBER(normalized), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(alphaProcessing)}})
};

class RGBSeparateLayerModifier : public ModifiedTextureLayerModifier
{
public:
    QIX_CLASS(RGBSeparateLayerModifier, ModifiedTextureLayerModifier,
              .attributes = {{"friendlyName", "\"RGB Separate\""}})
};

// A lens's fringes: the mean of 3 x `iteration` samples along a barrel
// distortion about `center`, weighted by a red-green-blue spectrum.
class ChromaticAberrationModifiedTexture : public ModifiedTexture
{
public:
    ChromaticAberrationModifiedTexture();

    FrameWrapModes wrapModes;
    Canvas2dPosition center;
    qix::StrictlyPositiveInteger iteration;
    qix::Real distortion{1.0};
    qix::Percentage red{1.0};
    qix::Percentage blue;

    // (iteration + 1) times the input's cost, plus 2.
    double getLookupCost() override;

    QIX_CLASS(ChromaticAberrationModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Stylize_ChromaticAberrationModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/ChromaticAberrationModifiedTexture.kglsl\""},
                             {"baseLookupCost", "2.0"}},
              .members = {{QIX_MEMBER(wrapModes), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(center), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(iteration), .attributes = {{"default", "3"}}},
                          {QIX_MEMBER(distortion),
                           .attributes = {{"default", "1.0"}, {"minimum", "-100.0"}, {"maximum", "100.0"}}},
                          {QIX_MEMBER(red), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(blue), .attributes = {{"default", "0.0"}, {"advanced", "True"}}}})

private:
    bool costing = false;
};

class ChromaticAberrationLayerModifier : public ModifiedTextureLayerModifier
{
public:
    QIX_CLASS(ChromaticAberrationLayerModifier, ModifiedTextureLayerModifier)
};

// --- Tiles ------------------------------------------------------------------------------------

// The layer repainted as a grid of tiles of `patternScale`, each showing the
// pattern sized, turned, faded and tinted by the layer's luminance (at the
// tile's centre, or at each pixel without `uniformTiles`); with
// `neighborhoodOverlap` the eight neighbours' patterns reach in as well.
class TilesModifiedTexture : public ModifiedTexture
{
public:
    TilesModifiedTexture();

    qix::WeakPointer<Texture> patternTexture;
    FrameWrapModes patternWrapModes;
    Placement2dScaleOwnedPointer patternScale;
    qix::Boolean uniformTiles{true};
    Size2d scaleMin;
    Size2d scaleMax;
    qix::Boolean neighborhoodOverlap;
    qix::Angle angleMin;
    qix::Angle angleMax;
    qix::Percentage opacityMin{1.0};
    qix::Percentage opacityMax{1.0};
    qix::Percentage colorizeMin{1.0};
    qix::Percentage colorizeMax{1.0};

    // (11 with the neighbours, else 2) times the input's cost, plus 3.
    double getLookupCost() override;

    QIX_CLASS(TilesModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_TilesModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/TilesModifiedTexture.kglsl\""},
                             {"baseLookupCost", "3.0"},
                             {"inputTextureNumLookups", "11"}},
              .members = {{QIX_MEMBER(patternTexture)},
                          {QIX_MEMBER(patternWrapModes), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(patternScale), .attributes = {{"default", "=> 'ScaleFactorPlacement2dScale void"},
                                                                    {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(uniformTiles), .attributes = {{"default", "True"}, {"advanced", "True"}}},
                          {QIX_MEMBER(scaleMin), .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {QIX_MEMBER(scaleMax), .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {QIX_MEMBER(neighborhoodOverlap), .attributes = {{"default", "False"}, {"advanced", "True"}}},
                          {QIX_MEMBER(angleMin)},
                          {QIX_MEMBER(angleMax)},
                          {QIX_MEMBER(opacityMin), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(opacityMax), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(colorizeMin), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(colorizeMax), .attributes = {{"default", "1.0"}}}})

private:
    bool costing = false;
};

// The tiles with their pattern generator, a child element of the modifier.
// It provides the canvases of what it owns: the pattern scale measures the
// pattern's canvas against the layer's.
class TilesLayerModifier : public DefaultCanvasProvider<ModifiedTextureLayerModifier>
{
public:
    // A new modifier tiles a white-to-black radial gradient of 32 x 32
    // pixels (when the generators are registered).
    TilesLayerModifier();

    qix::OwnedPointer<LayerGenerator> pattern;

    // None without pattern, without pattern texture this frame or without
    // input texture.
    Texture* modify(const LayerTexture& input) override;
    // The pattern's canvas for the block's pattern scale, none without
    // pattern; what is above otherwise.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    QIX_CLASS(TilesLayerModifier, ModifiedTextureLayerModifier,
              .members = {{QIX_MEMBER(pattern),
                           .attributes = {{"default", "=> 'RadialGradientLayerGenerator {\n"
                                                      "resolution = {size={width=32,height=32}, inherited=False},\n"
                                                      "beginColor = {red = 1., green = 1., blue = 1.},\n"
                                                      "endColor = {red = 0., green = 0., blue = 0.}\n"
                                                      "}"},
                                          {"displayInElementTree", "True"}}}})
};

// --- Pixelate ---------------------------------------------------------------------------------

class PixelateMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        downscaleFactor = 0,
        numPixelsWidth = 1,
        numPixelsHeight = 2
    };

    QIX_ENUMERATION(PixelateMode, .elements = {{"downscaleFactor", downscaleFactor},
                                               {"numPixelsWidth", numPixelsWidth},
                                               {"numPixelsHeight", numPixelsHeight}})
};

// Every point of a cell of the `downscaledResolution` grid takes the input
// at the cell's centre.
class PixelateModifiedTexture : public ModifiedTexture
{
public:
    graphics::Vector2d downscaledResolution;

    QIX_CLASS(PixelateModifiedTexture, ModifiedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Stylize_PixelateModifiedTexture},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Stylize/PixelateModifiedTexture.kglsl\""},
                             {"baseLookupCost", "1.2"},
                             {"inputTextureNumLookups", "1"}},
              .members = {{QIX_MEMBER(downscaledResolution)}})
};

// The grid from the canvas at every frame: the resolution over `value`, or
// `value` cells across the width or down the height, the other side
// following the canvas's aspect. While `value` gives no grid (0 or less, or
// a canvas with a zero side) the input shows unchanged.
class PixelateLayerModifier : public ModifiedTextureLayerModifier
{
public:
    PixelateMode mode;
    qix::Real value;

    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(PixelateLayerModifier, ModifiedTextureLayerModifier, .members = {{QIX_MEMBER(mode)}, {QIX_MEMBER(value)}})
};
} // namespace kavel
