#pragma once

#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <Plugins/Layer/Mask/ChannelColorSelector.kglsl.h>
#include <Plugins/Layer/Mask/KeyColorSelector.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Color.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/glm.hpp>

namespace kavel
{
// Which channel of a colour a channel selector reads; custom keeps the
// weights as they are.
class TextureChannel : public qix::Enumeration
{
public:
    enum : int32_t
    {
        gray = 0,
        luminance = 1,
        red = 2,
        green = 3,
        blue = 4,
        alpha = 5,
        custom = 6
    };

    // The red, green, blue and alpha weights of a named channel, in single
    // precision as documents have always stored them; none for custom.
    static bool getWeights(int64_t channel, glm::vec4& weights);

    QIX_ENUMERATION(TextureChannel, .elements = {{"gray", gray},
                                                 {"luminance", luminance},
                                                 {"red", red},
                                                 {"green", green},
                                                 {"blue", blue},
                                                 {"alpha", alpha},
                                                 {"custom", custom}})
};

// Four weights of the channels of a colour, the shader's four components in
// that order. Assigned to a four-component vector, they fill its x, y, z
// and w.
class TextureChannelCoefficients : public qix::Object
{
public:
    qix::Percentage red, green, blue, alpha;

    glm::vec4 getWeights() const;
    // Each weight with change notification.
    void setWeights(const glm::vec4& weights);

    int getNumNumericComponents() const override { return 4; }
    qix::Object* getNumericComponent(int index) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(TextureChannelCoefficients, Object,
              .members = {{QIX_MEMBER(red)}, {QIX_MEMBER(green)}, {QIX_MEMBER(blue)}, {QIX_MEMBER(alpha)}})
};

// Weights the four channels of a colour, clamps the sum to 0..1, passes it
// through a function and, when asked, multiplies by the colour's alpha.
// Naming a channel sets the weights; only custom weights are editable.
class ChannelColorSelector : public ColorSelector
{
public:
    TextureChannel channel;
    TextureChannelCoefficients coefficients;
    qix::Boolean multiplyByAlpha{true};
    qix::OwnedPointer<Function> function;

    ChannelColorSelector();

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    // A change of any of its variables is a change of the selector.
    bool isTransactionUnit() const override { return true; }

    static constexpr const char* functionClassExpression =
        "OwnedPointer(Function({input=Percentage,output=Percentage}))";

    QIX_CLASS(ChannelColorSelector, ColorSelector,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_ChannelColorSelector},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/ChannelColorSelector.kglsl\""}},
              .members = {
                  {QIX_MEMBER(channel), .attributes = {{"default", "\"luminance\""}}},
                  {QIX_MEMBER(coefficients),
                   .attributes = {{"default", "{red=0.2126,green=0.7152, blue=0.0724}"}, {"advanced", "True"}}},
                  {QIX_MEMBER(multiplyByAlpha), .attributes = {{"default", "True"}, {"advanced", "True"}}},
                  {QIX_MEMBER(function), .type = functionClassExpression,
                   .attributes = {{"default", "=> 'ColorLevelFunction void"}, {"propagateChildrenChanges", "True"}}}})
};

// Chroma keying: 0 near the key colour, 1 far from it, with a soft ramp of
// the feather's width below the tolerance's distance.
class KeyColorSelector : public ColorSelector
{
public:
    KeyColorSelector();

    qix::Color keyColor;
    qix::Percentage tolerance{0.1};
    qix::Percentage feather{0.1};

    QIX_CLASS(KeyColorSelector, ColorSelector,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_KeyColorSelector},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/KeyColorSelector.kglsl\""}},
              .members = {{QIX_MEMBER(keyColor), .attributes = {{"default", "{red=0.0, green=0.75, blue = 0.0}"}}},
                          {QIX_MEMBER(tolerance), .attributes = {{"default", "0.1"}}},
                          {QIX_MEMBER(feather), .attributes = {{"default", "0.1"}}}})
};
} // namespace kavel
