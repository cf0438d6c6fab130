#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/ApplyMaskVertexModifier.kglsl.h>
#include <KavelSDK/Node/Homogeneous2dVertexModifier.kglsl.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
// Carries vertices through the 2D homogeneous transform of a group, in
// window space, keeping their depth. The identity when new.
class Homogeneous2dVertexModifier : public VertexModifier
{
public:
    graphics::Matrix3d windowMatrix;

    QIX_CLASS(Homogeneous2dVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Node_Homogeneous2dVertexModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/Homogeneous2dVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(windowMatrix)}})
};

// Transforms the geometry its node generator produces, where and as strongly
// as its masks say.
class NodeModifier : public AnnotatedElement
{
public:
    NodeModifier();

    qix::Percentage intensity{1.0};
    qix::OwnedVector<VertexMask> masks;

    // Hands the active masks, then the modifier, to the renderer's helpers.
    virtual void addHelpers(GraphicsRenderer& renderer);
    // The modified geometry, none when the modifier cannot work on this one;
    // with an input mask, the modifier acts only as far as that mask lets it.
    virtual Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) = 0;

    // The mask the modifier acts through: its active masks that accept the
    // geometry (the full mask when none does) at the intensity, times the
    // input mask when there is one. Made of embedded masks rewired at each
    // call; a selection is set only when it changes.
    VertexMask* computeMask(Geometry& geometry, VertexMask* inputMask);

    // The requirement of the modifier's class, read again when the class changes.
    GeometryRequirement& getGeometryRequirement();

    const FullVertexMask& getFullMask() const noexcept { return fullMask; }
    const MultiplyVertexMask& getMultiplyMask() const noexcept { return multiplyMask; }
    const CompositeVertexMask& getCompositeMask() const noexcept { return compositeMask; }

    void setClass(qix::Class* classObject) override;
    uint32_t getTypeColour() const override { return getVertexMaskTypeColour(); }
    void accept(ElementVisitor& visitor) override { visitor.visitNodeModifier(*this); }
    bool isProfiled() const override { return true; }
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(NodeModifier, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"3D Modifier\""},
                             {"mainValue", "\"intensity\""},
                             {"extension", "\"3dm\""}},
              .members = {{QIX_MEMBER(intensity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(masks)}})

private:
    GeometryRequirement requirement;
    FullVertexMask fullMask;
    MultiplyVertexMask multiplyMask;
    CompositeVertexMask compositeMask;
    // The masks of the last call, kept to compare without allocating.
    std::vector<VertexMask*> accepted;
};

// Applies a vertex modifier as far as a vertex mask lets it.
class ApplyMaskVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<VertexModifier> modifier;
    qix::WeakPointer<VertexMask> mask;
    qix::Percentage normalsSmoothing{0.5};

    QIX_CLASS(ApplyMaskVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::Node_ApplyMaskVertexModifier},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/ApplyMaskVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(modifier)},
                          {QIX_MEMBER(mask)},
                          {QIX_MEMBER(normalsSmoothing), .attributes = {{"default", "0.5"}}}})
};

// A node modifier that moves vertices through a vertex modifier on the
// graphics card: the geometry it answers is the input seen through its
// embedded apply-mask modifier, nothing copied.
class VertexNodeModifier : public NodeModifier
{
public:
    VertexNodeModifier();

    // The vertex modifier to apply to that geometry, none when there is none.
    virtual VertexModifier* getVertexModifier(Geometry& geometry) = 0;

    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    const ApplyMaskVertexModifier& getApplyMaskModifier() const noexcept { return applyMask; }
    const VertexModifiedGeometry& getModifiedGeometry() const noexcept { return modifiedGeometry; }

    QIX_CLASS(VertexNodeModifier, NodeModifier, .abstract = true)

protected:
    // For a subclass that shows one of its members as its own.
    ApplyMaskVertexModifier& editApplyMaskModifier() noexcept { return applyMask; }

private:
    ApplyMaskVertexModifier applyMask;
    VertexModifiedGeometry modifiedGeometry;
};

class ShaderVertexNodeModifierClassGenerator;

// A vertex node modifier whose vertex modifier is a shader object;
// "ShaderVertexNodeModifier(X)" is the modifier whose shader is of class X.
class ShaderVertexNodeModifier : public ShaderHost<VertexNodeModifier, VertexModifier>
{
public:
    // Checks the active masks its own mask pointers hold, which only records
    // a refusal in their status, and answers the hosted shader object.
    VertexModifier* getVertexModifier(Geometry& geometry) override;
    bool onPreload() override;

    // Its own owned pointers whose target class is exactly the mask class,
    // in variable order; listed at preload.
    const std::vector<qix::ObjectOwnedPointer*>& getMaskMembers() const noexcept { return maskMembers; }

    QIX_CLASS(ShaderVertexNodeModifier, VertexNodeModifier, .abstract = true,
              .templates = {{.name = "ShaderVertexNodeModifier",
                             .create = &qix::makeGenerator<ShaderVertexNodeModifierClassGenerator>}})

private:
    std::vector<qix::ObjectOwnedPointer*> maskMembers;
};

class ShaderVertexNodeModifierClassGenerator : public OneParameterClassGenerator<ShaderVertexNodeModifier>
{
public:
    using ShaderVertexNodeModifierClass = GeneratedClass;
    ShaderVertexNodeModifierClassGenerator() : OneParameterClassGenerator("ShaderVertexNodeModifier", "shader") {}
};

// Moves vertices by a texture read at the place two vertex masks give; its
// subclasses' sources declare the three members and read the texture.
class TextureBasedVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<VertexMask> horizontal;
    qix::WeakPointer<VertexMask> vertical;
    qix::WeakPointer<Texture> texture;

    QIX_CLASS(TextureBasedVertexModifier, VertexModifier,
              .members = {{QIX_MEMBER(horizontal)}, {QIX_MEMBER(vertical)}, {QIX_MEMBER(texture)}})
};

class LayerBasedVertexNodeModifierClassGenerator;

// A vertex node modifier driven by a layer generator's texture, read along
// two masks; "LayerBasedVertexNodeModifier(X)" is the modifier whose shader
// is of class X.
class LayerBasedVertexNodeModifier : public ShaderHost<VertexNodeModifier, TextureBasedVertexModifier>
{
public:
    LayerBasedVertexNodeModifier();

    qix::OwnedPointer<VertexMask> horizontal;
    qix::OwnedPointer<VertexMask> vertical;
    qix::OwnedPointer<LayerGenerator> map;

    // None without the three members, when a mask refuses the geometry or
    // when the layer has no texture this frame.
    VertexModifier* getVertexModifier(Geometry& geometry) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(LayerBasedVertexNodeModifier, VertexNodeModifier, .abstract = true,
              .members = {{QIX_MEMBER(horizontal),
                           .attributes = {{"default", "=> 'TextureCoordinateVertexMask {coordinate=\"horizontal\"}"}}},
                          {QIX_MEMBER(vertical),
                           .attributes = {{"default", "=> 'TextureCoordinateVertexMask {coordinate=\"vertical\"}"}}},
                          {QIX_MEMBER(map),
                           .attributes = {{"default", "=> 'UniformLayerGenerator {\n"
                                                      "color = {red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0}\n"
                                                      "}"},
                                          {"displayInElementTree", "True"}}}},
              .templates = {{.name = "LayerBasedVertexNodeModifier",
                             .create = &qix::makeGenerator<LayerBasedVertexNodeModifierClassGenerator>}})
};

class LayerBasedVertexNodeModifierClassGenerator : public OneParameterClassGenerator<LayerBasedVertexNodeModifier>
{
public:
    using LayerBasedVertexNodeModifierClass = GeneratedClass;
    LayerBasedVertexNodeModifierClassGenerator() : OneParameterClassGenerator("LayerBasedVertexNodeModifier", "shader")
    {
    }
};
} // namespace kavel
