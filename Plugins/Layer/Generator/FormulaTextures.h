#pragma once

#include <Plugins/Layer/Generator/GlitchTexture.kglsl.h>
#include <Plugins/Layer/Generator/MandelbrotFractalsTexture.kglsl.h>
#include <Plugins/Layer/Generator/MonjoriTexture.kglsl.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

// The textures of closed formulas: the escape time of the Mandelbrot
// iteration, the Monjori plasma and the glitch's flat colour. Each one's
// picture is its dialect source beside it; the objects hold the uniforms.
namespace kavel
{
// The share of the iterations after which z -> z^2 + c escapes the circle
// of radius 2, 1 where it never does.
class MandelbrotFractalsTexture : public SingleComponentTexture
{
public:
    MandelbrotFractalsTexture();

    qix::StrictlyPositiveInteger iterations;
    Canvas2dPosition anchor{glm::vec2(0.5f, 0.5f)};
    Canvas2dPosition position;
    Canvas2dPosition distortOffset{glm::vec2(0.0f, 0.0f)};
    Size2d size;
    Size2d distortScale;

    // Each pass of the iteration counts.
    double getLookupCost() override;

    QIX_CLASS(MandelbrotFractalsTexture, SingleComponentTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_MandelbrotFractalsTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/MandelbrotFractalsTexture.kglsl\""},
                             {"baseLookupCost", "0.3"}},
              .members = {
                  {QIX_MEMBER(iterations), .attributes = {{"default", "45"}}},
                  {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(position), .attributes = {{"default", "{x=0.95, y=0.5}"}}},
                  {QIX_MEMBER(distortOffset), .attributes = {{"default", "{x=0.0, y=0.0}"}, {"advanced", "True"}}},
                  {QIX_MEMBER(size), .type = "Size2d(Real)", .attributes = {{"default", "{width=0.3, height=0.45}"}}},
                  {QIX_MEMBER(distortScale), .type = "Size2d(Real)",
                   .attributes = {{"default", "{width=1., height=1.}"}, {"advanced", "True"}}}})
};

// An animated plasma of a fixed formula, moved by its transport.
class MonjoriTexture : public LeafTexture
{
public:
    MonjoriTexture();

    StandalonePlayableCueTransport transport;
    qix::Real horizontalDistort{1.0};
    qix::Real verticalDistort{1.0};
    qix::Real vortexize{1.0};
    qix::Real colorize{0.52};

    QIX_CLASS(MonjoriTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_MonjoriTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/MonjoriTexture.kglsl\""},
                             {"baseLookupCost", "2.4"}},
              .members = {
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(horizontalDistort), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(verticalDistort), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(vortexize), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(colorize), .attributes = {{"default", "0.52"}, {"advanced", "True"}}}})
};

// `color` while `glitch` is set, transparent black otherwise.
class GlitchTexture : public LeafTexture
{
public:
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};
    qix::Boolean glitch{true};

    QIX_CLASS(GlitchTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_GlitchTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/GlitchTexture.kglsl\""},
                             {"baseLookupCost", "0.2"}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=1., green=1., blue=1., alpha=1.}"}}},
                          {QIX_MEMBER(glitch), .attributes = {{"default", "True"}}}})
};
} // namespace kavel
