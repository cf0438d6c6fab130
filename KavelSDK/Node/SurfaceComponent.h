#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/DirectionalMapBasedSurfaceComponentShader.kglsl.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/LayerBasedSurfaceComponentShader.kglsl.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Node/SurfaceComponentShader.kglsl.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

#include <vector>

namespace kavel
{
class Geometry;
class GraphicsRenderer;

// The shader half of a surface component: what it writes into the surface
// state, as far as its mask lets it.
class SurfaceComponentShader : public qix::Object
{
public:
    qix::WeakPointer<VertexMask> mask;

    QIX_CLASS(SurfaceComponentShader, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_SurfaceComponentShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/SurfaceComponentShader.kglsl\""}},
              .members = {{QIX_MEMBER(mask)}})
};

class SurfaceComponentClassGenerator;

// A material building block of the surface renderer; "SurfaceComponent(X)"
// is the component whose shader is of class X. Its level and its masks
// restrict the shader through an embedded composite mask.
class SurfaceComponent : public ShaderHost<AnnotatedElement, SurfaceComponentShader>
{
public:
    SurfaceComponent();

    qix::Percentage level{1.0};
    qix::OwnedVector<VertexMask> masks;

    using ShaderHost::getShader;
    // The shader object for drawing the geometry, its mask the composite of
    // the active masks that accept the geometry (the full mask when none
    // does) at the level; none when the component has nothing to give.
    virtual SurfaceComponentShader* getShader(GraphicsRenderer& renderer, Geometry& geometry);

    const CompositeVertexMask& getCompositeMask() const noexcept { return compositeMask; }
    // Made at the first draw without a usable mask.
    const VertexMask* getFullMask() const noexcept { return fullMask.get(); }

    qix::Percentage* getIntensityVariable() const override { return const_cast<qix::Percentage*>(&level); }
    void accept(ElementVisitor& visitor) override { visitor.visitSurfaceComponent(*this); }

    QIX_CLASS(SurfaceComponent, AnnotatedElement, .abstract = true, .attributes = {{"mainValue", "\"level\""}},
              .members = {{QIX_MEMBER(level),
                           .attributes = {{"default", "1.0"}, {"advanced", "True"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(masks), .attributes = {{"showAtBottom", "True"}}}},
              .templates = {
                  {.name = "SurfaceComponent", .create = &qix::makeGenerator<SurfaceComponentClassGenerator>}})

private:
    CompositeVertexMask compositeMask;
    qix::Ref<VertexMask> fullMask;
    // The masks of the last draw, kept to compare without allocating.
    std::vector<VertexMask*> accepted;
};

class SurfaceComponentClassGenerator : public OneParameterClassGenerator<SurfaceComponent>
{
public:
    using SurfaceComponentClass = GeneratedClass;
    SurfaceComponentClassGenerator() : OneParameterClassGenerator("SurfaceComponent", "shader") {}
};

// The shader of a component that reads a layer's texture, tiled `scale`
// times through the wrap modes.
class LayerBasedSurfaceComponentShader : public SurfaceComponentShader
{
public:
    LayerBasedSurfaceComponentShader();

    Size2d scale;
    FrameWrapModes wrapModes;
    qix::WeakPointer<Texture> texture;

    QIX_CLASS(LayerBasedSurfaceComponentShader, SurfaceComponentShader, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_LayerBasedSurfaceComponentShader},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/LayerBasedSurfaceComponentShader.kglsl\""}},
              .members = {{QIX_MEMBER(scale), .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {QIX_MEMBER(wrapModes),
                           .attributes = {{"default", "{top = \"repeat\", bottom = \"repeat\", left = \"repeat\", "
                                                      "right = \"repeat\"}"},
                                          {"advanced", "True"}}},
                          {QIX_MEMBER(texture)}})
};

class LayerBasedSurfaceComponentClassGenerator;

// A component that reads a layer generator's texture. Its `scale` and
// `wrapModes` are its shader object's, made when they are first reached.
class LayerBasedSurfaceComponent : public SurfaceComponent
{
public:
    LayerBasedSurfaceComponent();

    qix::OwnedPointer<LayerGenerator> map;

    using SurfaceComponent::getShader;
    // None without a map, or when the map has no texture this frame.
    SurfaceComponentShader* getShader(GraphicsRenderer& renderer, Geometry& geometry) override;
    Element* getContentElement() const override { return map.get(); }

    // Its class object reaches `scale` and `wrapModes` in the shader object.
    class LayerBasedSurfaceComponentClass;
    static qix::Class* createLayerBasedSurfaceComponentClass();

    QIX_CLASS(LayerBasedSurfaceComponent, SurfaceComponent, .abstract = true,
              .members = {{QIX_MEMBER(map),
                           .attributes = {{"default", "=> 'UniformLayerGenerator {\n"
                                                      "color = {red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0}\n"
                                                      "}"},
                                          {"displayInElementTree", "True"}}},
                          {.name = "scale",
                           .type = "Size2d(Real)",
                           .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}}},
                          {.name = "wrapModes",
                           .type = "FrameWrapModes",
                           .attributes = {{"default", "{top = \"repeat\", bottom = \"repeat\", left = \"repeat\", "
                                                      "right = \"repeat\"}"},
                                          {"advanced", "True"}}}},
              .templates = {{.name = "LayerBasedSurfaceComponent",
                             .create = &qix::makeGenerator<LayerBasedSurfaceComponentClassGenerator>}})
};

class LayerBasedSurfaceComponentClassGenerator : public OneParameterClassGenerator<LayerBasedSurfaceComponent>
{
public:
    using LayerBasedSurfaceComponentClass = GeneratedClass;
    LayerBasedSurfaceComponentClassGenerator() : OneParameterClassGenerator("LayerBasedSurfaceComponent", "shader") {}
};

// The shader of a component that reads a directional map.
class DirectionalMapBasedSurfaceComponentShader : public SurfaceComponentShader
{
public:
    qix::WeakPointer<DirectionalMap> map;

    QIX_CLASS(DirectionalMapBasedSurfaceComponentShader, SurfaceComponentShader, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_DirectionalMapBasedSurfaceComponentShader},
                             {"shaderSourceCodeOrigin",
                              "\"KavelSDK/Node/DirectionalMapBasedSurfaceComponentShader.kglsl\""}},
              .members = {{QIX_MEMBER(map)}})
};

class DirectionalMapBasedSurfaceComponentClassGenerator;

// A component that reads the directional map of a generator.
class DirectionalMapBasedSurfaceComponent : public SurfaceComponent
{
public:
    DirectionalMapBasedSurfaceComponent();

    qix::OwnedPointer<DirectionalMapGenerator> map;

    using SurfaceComponent::getShader;
    // None without a map, or when the map generator gives none.
    SurfaceComponentShader* getShader(GraphicsRenderer& renderer, Geometry& geometry) override;

    QIX_CLASS(DirectionalMapBasedSurfaceComponent, SurfaceComponent, .abstract = true,
              .members = {{QIX_MEMBER(map), .attributes = {{"default", "=> 'CubeDirectionalMapGenerator void"},
                                                           {"displayInElementTree", "True"}}}},
              .templates = {{.name = "DirectionalMapBasedSurfaceComponent",
                             .create = &qix::makeGenerator<DirectionalMapBasedSurfaceComponentClassGenerator>}})
};

class DirectionalMapBasedSurfaceComponentClassGenerator
    : public OneParameterClassGenerator<DirectionalMapBasedSurfaceComponent>
{
public:
    using DirectionalMapBasedSurfaceComponentClass = GeneratedClass;
    DirectionalMapBasedSurfaceComponentClassGenerator()
        : OneParameterClassGenerator("DirectionalMapBasedSurfaceComponent", "shader")
    {
    }
};
} // namespace kavel
