#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Node/SurfaceState.kglsl.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
class FragmentColorShader;
class GraphicsRenderer;
class LayerInterpreter;

// An element that uses the geometry of its node: renderers and the like.
// Its class's attribute "geometryRequirement" says what the geometry must
// offer; validation checks the last geometry against it.
class NodeUser : public AnnotatedElement
{
public:
    virtual bool writesDepth() const { return false; }
    virtual void render(GraphicsRenderer& /*renderer*/, LayerInterpreter& /*interpreter*/, Geometry& /*geometry*/,
                        double /*opacity*/)
    {
    }
    // Whether the user needs primitives of the kind (1: lines).
    virtual bool requiresPrimitiveType(int32_t kind) const = 0;

    GeometryRequirement& getGeometryRequirement() noexcept { return requirement; }

    void setClass(qix::Class* classObject) override;
    void accept(ElementVisitor& visitor) override { visitor.visitNodeUser(*this); }
    uint32_t getTypeColour() const override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(NodeUser, AnnotatedElement, .abstract = true, .attributes = {{"extension", "\"3dr\""}})

private:
    GeometryRequirement requirement;
};

// How a draw meets the depth buffer: whether it tests and writes depth, and
// below which alpha its fragments are dropped.
class RendererDepthSettings : public qix::Object
{
public:
    qix::Boolean test{true};
    qix::Boolean write{true};
    qix::Percentage alphaThreshold{0.01};

    QIX_CLASS(RendererDepthSettings, Object,
              .members = {{QIX_MEMBER(test), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(write), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(alphaThreshold), .attributes = {{"default", "0.01"}, {"advanced", "True"}}}})
};

// The node user that draws its node's geometry: render checks the geometry
// against the class's requirement, asks the concrete renderer for its
// shader, sets the blending mode, the depth state, the alpha test, the lights
// and the effects on the graphics renderer around the concrete draw, and
// takes them off again. It is the canvas of the maps of its components.
class NodeRenderer : public NodeUser, public Canvas
{
public:
    NodeRenderer();

    qix::Percentage opacity{1.0};
    BlendingMode blendingMode{BlendingMode::normal};
    RendererDepthSettings depthBuffer;
    qix::Percentage autoIlluminate{0.0};
    ImageResolution defaultMapResolution{1024, 1024};
    qix::OwnedVector<FragmentModifier> effects;

    // Draws the geometry with the prepared shader; whether anything was drawn.
    virtual bool drawGeometry(GraphicsRenderer& renderer, LayerInterpreter& interpreter, Geometry& geometry,
                              FragmentColorShader& shader) = 0;
    // The shader of this draw at that opacity, none when there is nothing
    // to draw.
    virtual FragmentColorShader* prepareShader(GraphicsRenderer& renderer, Geometry& geometry, double opacity) = 0;

    bool writesDepth() const override { return depthBuffer.write.getValue(); }
    // Pushes exactly what it pops: nothing when the geometry lacks what the
    // class requires or there is no shader.
    void render(GraphicsRenderer& renderer, LayerInterpreter& interpreter, Geometry& geometry,
                double intensity) override;
    // From the class's "geometryRequirement": lines (1) are asked for by
    // "lines" and "linesAdjacency", every other kind by its own name.
    bool requiresPrimitiveType(int32_t kind) const override;

    // The maps inside measure against the default map resolution, without size.
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(defaultMapResolution.getResolution()); }
    qix::Object* getObject() const override { return const_cast<NodeRenderer*>(this); }

    // The element in the class's owned pointer named "map", when it has
    // one and it holds an element; else the renderer.
    Element* getContentElement() const override;
    // Draws the geometry of its node for the renderer, inside its timing;
    // nothing outside a node.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    const AlphaTestFragmentModifier& getAlphaTest() const noexcept { return alphaTest; }

    QIX_CLASS(NodeRenderer, NodeUser, .abstract = true,
              .attributes = {{"friendlyName", "\"3D Renderer\""},
                             {"mainValue", "\"opacity\""},
                             {"secondValue", "\"blendingMode\""}},
              .members = {
                  {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}, {"advanced", "True"}}},
                  {QIX_MEMBER(depthBuffer)},
                  {QIX_MEMBER(autoIlluminate), .attributes = {{"default", "0.0"}}},
                  {QIX_MEMBER(defaultMapResolution),
                   .attributes = {{"default", "{preset=\"custom\",width=1024,height=1024}"}, {"advanced", "True"}}},
                  {QIX_MEMBER(effects), .attributes = {{"showAtBottom", "True"}}}})

private:
    AlphaTestFragmentModifier alphaTest;
};

// The class names the default renderers are made of.
struct DefaultNodeRendererClasses
{
    juce::String points{"SpritePointsNodeRenderer"};
    juce::String lines{"WireframeLinesNodeRenderer"};
    juce::String surfaces{"SurfaceNodeRenderer"};
    juce::String ageSelector{"AgeVertexMask"};
};

// The renderer a node made from a generator of that geometry type (a
// graphics::GeometryType value) starts with, made by class name without
// owner: sprites without depth test for points (selected by age when asked),
// wireframe lines for lines, a surface for the rest. None when the class is
// not registered.
qix::Ref<NodeRenderer> createDefaultNodeRenderer(int32_t geometryType, bool withAgeSelector,
                                                 const DefaultNodeRendererClasses& classes = {});

// The description of a surface point that surface components write and
// light shaders read; a dialect struct without members of its own.
class SurfaceState : public qix::Object
{
public:
    QIX_CLASS(SurfaceState, Object,
              .attributes = {{"shaderSourceCode", shadersource::Node_SurfaceState},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/SurfaceState.kglsl\""}})
};
} // namespace kavel
