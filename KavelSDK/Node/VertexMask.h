#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Node/CompositeVertexMask.kglsl.h>
#include <KavelSDK/Node/FullVertexMask.kglsl.h>
#include <KavelSDK/Node/MultiplyVertexMask.kglsl.h>
#include <KavelSDK/Node/VertexMask.kglsl.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
class GraphicsRenderer;

// The type colour of vertex masks and node modifiers.
constexpr uint32_t getVertexMaskTypeColour()
{
    return 0xFFF1C355u;
}

// Weights per vertex of a geometry, composited with other masks. A mask is
// its own shader object: its members are the uniforms of its source, whose
// computeMask gives the value and its derivatives along the surface.
class VertexMask : public AnnotatedElement
{
public:
    MaskBlendingMode blendingMode;
    qix::Percentage opacity{1.0};
    qix::Boolean inverse;

    // Hands the mask to the renderer's helpers.
    virtual void addHelpers(GraphicsRenderer& renderer);
    // Whether the geometry carries every property the mask's class requires;
    // a refusal is the mask's status until a geometry passes.
    virtual bool checkGeometry(Geometry& geometry);

    // The requirement of the mask's class, read again when the class changes.
    GeometryRequirement& getGeometryRequirement();

    void setClass(qix::Class* classObject) override;
    uint32_t getTypeColour() const override { return getVertexMaskTypeColour(); }
    void accept(ElementVisitor& visitor) override { visitor.visitVertexMask(*this); }
    bool checkValidity(qix::SuccessStatus& result) override;
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override
    {
        renderVariablesBuiltinHelpers(renderer, selected);
    }

    QIX_CLASS(VertexMask, AnnotatedElement, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_VertexMask},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/VertexMask.kglsl\""},
                             {"friendlyName", "\"3D Mask\""},
                             {"mainValue", "\"opacity\""},
                             {"secondValue", "\"blendingMode\""},
                             {"presets",
                              "{random = 'RandomVertexMask void, linear = 'LinearVertexMask void, "
                              "sphere = 'SphereVertexMask void, cylinder = 'CylinderVertexMask void, "
                              "box = 'BoxVertexMask void, void, "
                              "depth = 'DepthVertexMask void, normal = 'NormalVertexMask void, "
                              "fresnel = 'FresnelVertexMask void, void, "
                              "noise2d = 'LayerVertexMask {generator = => 'NoiseLayerGenerator void}, "
                              "noise3d = 'NoiseVertexMask void, void, "
                              "color = 'ColorVertexMask void, void, "
                              "horizontalTextureCoordinate = 'TextureCoordinateVertexMask {coordinate=\"horizontal\"}, "
                              "verticalTextureCoordinate = 'TextureCoordinateVertexMask {coordinate=\"vertical\"}, "
                              "angleTextureCoordinate = 'TextureCoordinateVertexMask {coordinate=\"angle\"}, "
                              "radiusTextureCoordinate = 'TextureCoordinateVertexMask {coordinate=\"radius\"}, void, "
                              "age = 'AgeVertexMask void, group = 'GroupSelectorVertexMask void, "
                              "velocity = 'VelocityVertexMask void, void, "
                              "function = 'FunctionVertexMask void, layer = 'LayerVertexMask void}"}},
              .members = {{QIX_MEMBER(blendingMode), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(inverse), .attributes = {{"default", "False"}}}})

private:
    GeometryRequirement requirement;
};

// Every vertex fully in.
class FullVertexMask : public VertexMask
{
public:
    QIX_CLASS(FullVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::Node_FullVertexMask},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/FullVertexMask.kglsl\""}})
};

// The product of two masks, its derivatives by the product rule.
class MultiplyVertexMask : public VertexMask
{
public:
    qix::WeakPointer<VertexMask> first;
    qix::WeakPointer<VertexMask> second;

    QIX_CLASS(MultiplyVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::Node_MultiplyVertexMask},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/MultiplyVertexMask.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(second)}})
};

// Several masks composited in order, each with its own clamp, inversion,
// blending mode and opacity; its own then apply to the total.
class CompositeVertexMask : public VertexMask
{
public:
    qix::Selection<VertexMask> masks;

    // Itself, then the active selected masks.
    void addHelpers(GraphicsRenderer& renderer) override;
    // Whether every active selected mask accepts the geometry.
    bool checkGeometry(Geometry& geometry) override;
    // Selects the masks in that order, the selection changed only when it differs.
    void setMasks(const std::vector<VertexMask*>& list);

    // Its class object makes the inherited opacity dynamic.
    class CompositeVertexMaskClass;
    static qix::Class* createCompositeVertexMaskClass();

    QIX_CLASS(CompositeVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::Node_CompositeVertexMask},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/CompositeVertexMask.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(masks)}})
};

// Appends, in list order, the active masks that accept the geometry.
void collectAcceptingMasks(const qix::OwnedVector<VertexMask>& masks, Geometry& geometry,
                           std::vector<VertexMask*>& accepted);
} // namespace kavel
