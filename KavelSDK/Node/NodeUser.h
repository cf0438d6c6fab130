#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Node/SurfaceState.kglsl.h>

#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace kavel
{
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

// The node user that draws its node's geometry.
class NodeRenderer : public NodeUser, public Canvas
{
public:
    // From the class's "geometryRequirement": lines (1) are asked for by
    // "lines" and "linesAdjacency", every other kind by its own name.
    bool requiresPrimitiveType(int32_t kind) const override;

    QIX_CLASS(NodeRenderer, NodeUser, .abstract = true)
};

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
