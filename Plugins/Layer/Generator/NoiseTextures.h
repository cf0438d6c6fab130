#pragma once

#include <Plugins/Layer/Generator/MarbleTexture.kglsl.h>
#include <Plugins/Layer/Generator/NoiseTexture.kglsl.h>
#include <Plugins/Layer/Generator/WhiteNoiseTexture.kglsl.h>
#include <Plugins/Layer/Generator/WoodTexture.kglsl.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>
#include <KavelSDK/Type/Size3d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

// The textures drawn from a noise function or from hashed random numbers:
// marble veins, wood rings, summed noise octaves and white noise. Each
// one's picture is its dialect source beside it; the objects hold the
// uniforms, the noise function element and the transport.
namespace kavel
{
// Horizontal sine bands whose phase a noise slice bends.
class MarbleTexture : public SingleComponentTexture
{
public:
    static constexpr const char* gradientDefault =
        "=> 'BitoneColorFunction {beginColor={red=0.9, green=0.89, blue=0.84, alpha=1.}, "
        "endColor={red=0.0, green=0.0, blue=1.0, alpha=1.}}";

    MarbleTexture();

    qix::OwnedPointer<NoiseFunction> function;
    Size3d noiseScale;
    qix::PositiveReal amplify{0.5};

    QIX_CLASS(MarbleTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_MarbleTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/MarbleTexture.kglsl\""},
                             {"baseLookupCost", "0.5"}},
              .members = {{QIX_MEMBER(function), .attributes = {{"default", "=> 'PerlinNoiseFunction void"}}},
                          {QIX_MEMBER(noiseScale), .type = "Size3d(Real)",
                           .attributes = {{"default", "{x=0.5, y=0.1, z=0.1}"}}},
                          {QIX_MEMBER(amplify), .attributes = {{"default", "0.5"}}}})
};

// Rings about a log lying along y, displaced by the noise.
class WoodTexture : public SingleComponentTexture
{
public:
    static constexpr const char* gradientDefault =
        "=> 'BitoneColorFunction {beginColor={red=0.6, green=0.3, blue=0.1, alpha=1.}, "
        "endColor={red=0.4, green=0.2, blue=0.07, alpha=0.}}";

    WoodTexture();

    qix::OwnedPointer<NoiseFunction> function;
    Size2d noiseScale;
    qix::PositiveReal noisiness{10.0};
    qix::PositiveReal ringFrequency{10.0};

    QIX_CLASS(WoodTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_WoodTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/WoodTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(function), .attributes = {{"default", "=> 'PerlinNoiseFunction void"}}},
                          {QIX_MEMBER(noiseScale), .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=0.5, height=0.1}"}}},
                          {QIX_MEMBER(noisiness), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(ringFrequency), .attributes = {{"default", "10.0"}}}})
};

// Octaves of a noise function summed over the canvas, moving through the
// noise's third axis with the transport.
class NoiseTexture : public SingleComponentTexture
{
public:
    NoiseTexture();

    qix::OwnedPointer<NoiseFunction> function;
    qix::Seed seed;
    Size2d scale;
    Canvas2dPosition offset;
    StandalonePlayableCueTransport transport;
    qix::Percentage fractalize{1.0};
    qix::StrictlyPositiveInteger octaves;
    qix::Percentage frequencyMultiplier{0.5};
    qix::Boolean absolute{false};

    // Each octave is one more noise lookup.
    double getLookupCost() override;

    QIX_CLASS(NoiseTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_NoiseTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/NoiseTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {
                  {QIX_MEMBER(function), .attributes = {{"default", "=> 'PerlinNoiseFunction void"}}},
                  {QIX_MEMBER(seed)},
                  {QIX_MEMBER(scale), .type = "Size2d(PositiveReal)",
                   .attributes = {{"default", "{width=0.1, height=0.1, linked=True}"}}},
                  {QIX_MEMBER(offset), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(fractalize), .attributes = {{"default", "1."}, {"advanced", "True"}}},
                  {QIX_MEMBER(octaves), .attributes = {{"default", "1"}}},
                  {QIX_MEMBER(frequencyMultiplier), .attributes = {{"default", "0.5"}, {"advanced", "True"}}},
                  {QIX_MEMBER(absolute), .attributes = {{"default", "False"}}}})
};

// A random colour per pixel about a central colour, a new field for each
// whole second of the transport, cross-faded into the next.
class WhiteNoiseTexture : public LeafTexture
{
public:
    WhiteNoiseTexture();

    StandalonePlayableCueTransport transport;
    qix::ColorWithAlpha centralColor{0.5, 0.5, 0.5, 1.0};
    qix::Percentage hueRandom{0.0};
    qix::Percentage saturationRandom{0.0};
    qix::Percentage lightnessRandom{1.0};
    qix::Percentage alphaRandom{0.0};

    QIX_CLASS(WhiteNoiseTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_WhiteNoiseTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/WhiteNoiseTexture.kglsl\""},
                             {"baseLookupCost", "1.8"}},
              .members = {
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(centralColor), .attributes = {{"default", "{red=0.5, green=0.5, blue=0.5, alpha=1.}"}}},
                  {QIX_MEMBER(hueRandom), .attributes = {{"default", "0"}}},
                  {QIX_MEMBER(saturationRandom), .attributes = {{"default", "0"}}},
                  {QIX_MEMBER(lightnessRandom), .attributes = {{"default", "1.0"}}},
                  {QIX_MEMBER(alphaRandom), .attributes = {{"default", "0.0"}}}})
};
} // namespace kavel
