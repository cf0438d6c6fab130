#pragma once

#include <Plugins/Layer/Generator/MultiPointGradientTexture.kglsl.h>

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Color.h>
#include <qix/values/EnumerationTypes.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// How a gradient between many points mixes the points' colours.
class MultiPointGradientInterpolator : public qix::Enumeration
{
public:
    enum : int32_t
    {
        blend = 0,
        discriminate = 1
    };

    QIX_ENUMERATION(MultiPointGradientInterpolator, .elements = {{"blend", blend}, {"discriminate", discriminate}})
};

// One coloured point of a gradient between many points. Animated as a
// whole, its numbers are the position's two, then the colour's four.
class MultiPointGradientPoint : public qix::Object
{
public:
    Canvas2dPosition position;
    qix::ColorWithAlpha color{1.0, 1.0, 1.0, 1.0};

    int getNumNumericComponents() const override;
    qix::Object* getNumericComponent(int index) const override;

    QIX_CLASS(MultiPointGradientPoint, Object, .attributes = {{"friendlyName", "\"N-Points Gradient Point\""}},
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(color), .attributes = {{"default", "{red=1.0,green=1.0,blue=1.0,alpha=1.0}"}}}})
};

// The border of a gradient between many points: a colour that the canvas
// edges pull towards, reaching further with a larger strength.
class MultiPointGradientBorder : public qix::Object
{
public:
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 1.0};
    qix::PositiveReal strength{1.0};

    QIX_CLASS(MultiPointGradientBorder, Object,
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=0.0,green=0.0,blue=0.0,alpha=1.0}"}}},
                          {QIX_MEMBER(strength), .attributes = {{"default", "1.0"}}}})
};

// The texture of a gradient between many points: the points' positions and
// colours in two float buffers, each point weighed by its distance.
class MultiPointGradientTexture : public LeafTexture
{
public:
    qix::PositiveReal sharpness{2.0};
    graphics::Vector2Buffer positions;
    graphics::Vector4Buffer colors;
    qix::Boolean enableBorderColor;
    qix::ColorWithAlpha borderColor;
    qix::PositiveReal borderStrength;
    MultiPointGradientInterpolator interpolator;

    QIX_CLASS(MultiPointGradientTexture, LeafTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerGenerator_MultiPointGradientTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Generator/MultiPointGradientTexture.kglsl\""},
                             {"baseLookupCost", "2.0"}},
              .members = {{QIX_MEMBER(sharpness), .attributes = {{"default", "2.0"}, {"internal", "True"}}},
                          {QIX_MEMBER(positions), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(colors), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(enableBorderColor), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(borderColor)},
                          {QIX_MEMBER(borderStrength)},
                          {QIX_MEMBER(interpolator)}})
};

// A gradient between any number of coloured points, optionally pulled
// towards a border colour near the canvas edges. Its `sharpness` and
// `interpolator` are its texture's own; the points and the border are
// copied into the texture once the generator is loaded.
class MultiPointGradientLayerGenerator : public ShaderBasedLayerGenerator
{
public:
    qix::OwnedVector<MultiPointGradientPoint> points;
    qix::Option<MultiPointGradientBorder> border;

    // How often the buffers were rebuilt; only grows.
    uint64_t bufferChangeCount = 0;

    // The hosted texture, none when it cannot be made.
    MultiPointGradientTexture* getGradientTexture();

    // Rewrites both buffers from the points, in order.
    void updatePointBuffers();
    // Copies the border into the texture, enabled or not.
    void updateBorderParameters();

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool onPreload() override;
    uint64_t getChangeCount() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    // Its class object reaches the texture's members that it declares.
    static qix::Class* createMultiPointGradientLayerGeneratorClass(const juce::String& baseExpression);

    static constexpr const char* defaultPoints =
        "{\n        => {color = {red=0, green=0, blue=0, alpha=1}, position = {x = 0.25, y = 0.5}},\n"
        "        => {color = {red=1, green=1, blue=1, alpha=1}, position = {x = 0.75, y = 0.5}}\n        }\n";

    QIX_CLASS(MultiPointGradientLayerGenerator, ShaderBasedLayerGenerator,
              .attributes = {{"friendlyName", "\"N-Points Gradient\""}},
              .members = {{.name = "sharpness",
                           .type = "PositiveReal",
                           .attributes = {{"default", "5.0"}, {"maximum", "20.0"}}},
                          {.name = "interpolator", .type = "MultiPointGradientInterpolator"},
                          {QIX_MEMBER(points), .attributes = {{"default", defaultPoints},
                                                              {"oftenAnimated", "True"},
                                                              {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(border)}})
};
} // namespace kavel
