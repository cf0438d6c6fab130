#pragma once

#include <Plugins/Node/Modifier/Attribute/GenerateUVVertexModifier.kglsl.h>
#include <Plugins/Node/Modifier/Attribute/UVTransformVertexModifier.kglsl.h>

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/Placement3d.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
// Projects each vertex's position, carried into the mapping's own space by
// `inverseMatrix`, through the mapping, and mixes the texture coordinates
// this gives with the old ones by the weight. A geometry it decorates has
// texture coordinates, whether its input had them or not.
class GenerateUVVertexModifier : public VertexModifier
{
public:
    qix::WeakPointer<Mapping3d> mapping;
    graphics::Matrix4d inverseMatrix;

    QIX_CLASS(GenerateUVVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_GenerateUVVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/GenerateUVVertexModifier.kglsl\""},
                             {"geometryProperty", "\"texCoords\""}},
              .members = {{QIX_MEMBER(mapping)}, {QIX_MEMBER(inverseMatrix), .attributes = {{"dynamic", "True"}}}})
};

// A node modifier whose texture coordinates a mapping projects: it embeds
// the projecting vertex modifier, never stored nor shared, whose mapping and
// matrix its subclasses rewrite at each use, so that the coordinates follow
// what moves.
class GenerateUVNodeModifier : public ShaderVertexNodeModifier
{
public:
    GenerateUVNodeModifier();
    ~GenerateUVNodeModifier() override;

    const GenerateUVVertexModifier& getEmbeddedModifier() const noexcept { return generateUV; }

    QIX_CLASS(GenerateUVNodeModifier, ShaderVertexNodeModifier, .abstract = true)

protected:
    // The embedded modifier projecting through the mapping from the space
    // the matrix carries positions into.
    VertexModifier* useMapping(Mapping3d& mapping, const glm::mat4& inverseMatrix);

private:
    GenerateUVVertexModifier generateUV;
};

// Texture coordinates by a mapping of its own (a perspective frustum by
// default) placed relative to the node.
class UVMappingNodeModifier : public GenerateUVNodeModifier
{
public:
    UVMappingNodeModifier();

    qix::OwnedPointer<Placement3d> placement;
    qix::OwnedPointer<Mapping3d> mapping;

    // None without a mapping: the node then draws nothing.
    VertexModifier* getVertexModifier(Geometry& geometry) override;
    // The masks and the modifier, then the mapping under the placement.
    void addHelpers(GraphicsRenderer& renderer) override;
    // When selected, the mapping's outline under the placement.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(UVMappingNodeModifier, GenerateUVNodeModifier, .attributes = {{"friendlyName", "\"UV Mapping\""}},
              .members = {{QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"},
                                                                 {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(mapping), .attributes = {{"default", "=> 'FieldOfViewPerspectiveFrustum void"},
                                                               {"propagateChildrenChanges", "True"}}}})
};

// Texture coordinates by the mapping of a camera or a stage element: a
// camera's frustum, a projector's optics, a mapping element's mapping.
class UVCameraMappingNodeModifier : public GenerateUVNodeModifier
{
public:
    qix::WeakPointer<Element> camera;

    // Former documents named the camera "referencedCamera".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // "No selected camera" without a live camera.
    bool checkValidity(qix::SuccessStatus& result) override;
    // None without a camera or when it has no mapping.
    VertexModifier* getVertexModifier(Geometry& geometry) override;
    // When selected, the camera's mapping where the camera is, whatever the
    // node.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    // The model matrix of the node the modifier works on: the world matrix of
    // its renderable (or stage element) times the placement of its renderer.
    glm::mat4 getNodeMatrix() const;

    QIX_CLASS(UVCameraMappingNodeModifier, GenerateUVNodeModifier,
              .attributes = {{"friendlyName", "\"UV Camera Mapping\""}, {"secondValue", "\"camera\""}},
              .members = {{QIX_MEMBER(camera),
                           .attributes = {{"defaultValueWidget", "ElementWithMappingWeakPointerDefaultWidget"}}}})
};

// Carries the texture coordinates through a 2D transform, mixed with the old
// ones by the weight.
class UVTransformVertexModifier : public VertexModifier
{
public:
    qix::OwnedPointer<Transform2d> transform;

    QIX_CLASS(UVTransformVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shadersource::NodeModifier_Attribute_UVTransformVertexModifier},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Node/Modifier/Attribute/UVTransformVertexModifier.kglsl\""}},
              .members = {{QIX_MEMBER(transform)}})
};

// Reframes the texture coordinates by a 2D placement: what the unit square
// showed is shown in the frame. The frame measures against the empty canvas,
// of aspect ratio 1 and no pixels.
class UVTransformNodeModifier : public ShaderVertexNodeModifier, public CanvasProvider
{
public:
    UVTransformNodeModifier();
    ~UVTransformNodeModifier() override;

    qix::OwnedPointer<Placement2d> frame;

    // None without a frame, or when its transform has nothing to shade with.
    VertexModifier* getVertexModifier(Geometry& geometry) override;

    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    QIX_CLASS(UVTransformNodeModifier, ShaderVertexNodeModifier,
              .members = {{QIX_MEMBER(frame), .attributes = {{"default", "=> 'Parametric2dPlacement {\n"
                                                                         "    scale = {\n"
                                                                         "        stretch = True,\n"
                                                                         "        size = {width=1.0,height=1.0,"
                                                                         "linked=True}\n"
                                                                         "    }\n"
                                                                         "}"}}}})
};
} // namespace kavel
