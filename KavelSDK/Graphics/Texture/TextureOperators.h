#pragma once

#include <KavelSDK/Graphics/Texture/ApplyMaskTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/ApplyUVMapTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/ExtractedTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/ModifyPositionTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/SingleComponentTexture.kglsl.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/UniformTexture.kglsl.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Color.h>

// The inner nodes and simple leaves of texture trees. Their behaviour lies
// in their dialect sources; the objects only hold the members their owners
// set. The texture pointers are weak: an operator does not own its inputs.
namespace kavel
{
// One colour everywhere.
class UniformTexture : public Texture
{
public:
    qix::ColorWithAlpha color{0.0, 0.0, 0.0, 1.0};

    // None.
    bool collectSamePositionReads(std::vector<const Sampler2dTexture*>& /*reads*/) const override { return true; }

    QIX_CLASS(UniformTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_UniformTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/UniformTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(color), .attributes = {{"default", "{red=0., green=0., blue=0., alpha=1.}"},
                                                             {"oftenAnimated", "True"}}}})
};

// A scalar field that the derived class computes, mapped through a colour
// gradient, a black-to-white bitone unless set. The bitone comes with the
// tool plug-in: without it the gradient stays empty, and a chain with the
// texture then fails as for any empty pointer. The gradient is a function,
// not a texture, and adds nothing to the lookup cost.
class SingleComponentTexture : public LeafTexture
{
public:
    qix::OwnedPointer<Function> gradient;

    // The gradient is of its declared class however the texture is made.
    SingleComponentTexture() { gradient.setClass(qix::findClass(gradientClassExpression)); }

    static constexpr const char* gradientClassExpression =
        "OwnedPointer(Function({input=Percentage,output=ColorWithAlpha}))";

    QIX_CLASS(SingleComponentTexture, LeafTexture, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_SingleComponentTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/SingleComponentTexture.kglsl\""}},
              .members = {{QIX_MEMBER(gradient), .type = gradientClassExpression,
                           .attributes = {{"default", "=> 'BitoneColorFunction void"}}}})
};

// The input looked up at positions moved by a transform as far as the mask
// covers, through the frame wrap modes.
class ModifyPositionTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;
    qix::WeakPointer<Transform2d> transform;
    FrameWrapModes wrapModes;

    QIX_CLASS(ModifyPositionTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_ModifyPositionTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/ModifyPositionTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(maskTexture)},
                          {QIX_MEMBER(transform)},
                          {QIX_MEMBER(wrapModes)}})
};

// The input's alpha scaled by the mask and an opacity.
class ApplyMaskTexture : public Texture
{
public:
    qix::Percentage opacity;
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;

    QIX_CLASS(ApplyMaskTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_ApplyMaskTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/ApplyMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.4"}},
              .members = {{QIX_MEMBER(opacity)}, {QIX_MEMBER(inputTexture)}, {QIX_MEMBER(maskTexture)}})
};

// The input looked up where a UV map points, over a background.
class ApplyUVMapTexture : public Texture
{
public:
    qix::WeakPointer<Texture> backgroundTexture;
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> uvMapTexture;
    qix::WeakPointer<Texture> maskTexture;

    QIX_CLASS(ApplyUVMapTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_ApplyUVMapTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/ApplyUVMapTexture.kglsl\""},
                             {"baseLookupCost", "0.5"}},
              .members = {{QIX_MEMBER(backgroundTexture)},
                          {QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(uvMapTexture)},
                          {QIX_MEMBER(maskTexture)}})
};

// The wrapped texture looked up through a 2D transform.
class ExtractedTexture : public DecoratorTexture
{
public:
    qix::WeakPointer<Transform2d> transform;

    QIX_CLASS(ExtractedTexture, DecoratorTexture,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Texture_ExtractedTexture},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Texture/ExtractedTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(transform)}})
};
} // namespace kavel
