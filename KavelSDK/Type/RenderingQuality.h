#pragma once

#include <KavelSDK/Type/Font.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/MultiSamplingQuality.h>
#include <graphics/SamplingParameters.h>

namespace kavel
{
class Canvas;

// The render-target settings of a canvas. When automatic (and its holder's
// declaration allows it, "canBeAutomatic"), they follow the canvas rendered into.
class RenderingQuality : public qix::Object
{
public:
    qix::Boolean automatic{true};
    graphics::MultiSamplingQuality multiSampling{1};
    graphics::PixelType pixelType;
    qix::Boolean enableMipMapping{false};
    DownSamplingFactors downSampling;
    graphics::SamplingParameters samplingParameters;

    bool canBeAutomatic() const;
    void updateFromCanvas(const Canvas& canvas);
    // Against the canvas of the quality's own holders.
    void updateFromCanvas();

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(RenderingQuality, Object,
              .members = {{QIX_MEMBER(automatic), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(multiSampling), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(pixelType)},
                          {QIX_MEMBER(enableMipMapping), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(downSampling)},
                          {QIX_MEMBER(samplingParameters)}})
};
} // namespace kavel
