#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace kavel
{
// A named point on the surface a generator makes, in the generator's space.
struct NodeGridPoint
{
    glm::vec3 position{0.0f};
    juce::String name;
};

// Produces the geometry of a node: its base geometry, placed by the
// generator's own placement transform, then passed through its active
// modifiers. The answered geometry belongs to the generator and its
// modifiers and stays valid until the next call; nothing is copied.
class NodeGenerator : public AnnotatedElement, public GeometryBasedHitTestable
{
public:
    NodeGenerator();
    ~NodeGenerator() override;

    qix::OwnedVector<NodeModifier> modifiers;
    qix::OwnedPointer<Placement3d> placement;

    // The active modifiers' helpers, the placement when it is shown, then
    // the generator itself.
    virtual void addHelpers(GraphicsRenderer& renderer);
    virtual std::vector<NodeGridPoint> getGridPoints(int columns, int rows);
    virtual bool hasGridPoints() const { return false; }
    // The geometry before placement and modifiers; none when there is none.
    virtual Geometry* createGeometry(GraphicsRenderer& renderer) = 0;
    // Applied before the placement.
    virtual glm::mat4 getBaseMatrix() const { return glm::mat4(1.0f); }

    // The final geometry for the renderer, inside the generator's timing;
    // none when the base geometry is missing or a modifier refuses it.
    Geometry* computeGeometry(GraphicsRenderer& renderer);
    // The final geometry made with the generator's own renderer. Off the
    // rendering thread: the placed base geometry, made with a renderer that
    // draws nothing, without modifiers.
    Geometry* getGeometry();
    // Base matrix, then placement, into the placement transform.
    void updateLocalMatrix();

    HomogeneousTransformGeometry& getPlacementTransform() noexcept { return placementTransform; }
    // The renderer kept for the graphics context, none until the generator
    // is preloaded or asked for its geometry on the rendering thread.
    GraphicsRenderer* getCachedRenderer() const noexcept { return cachedRenderer.get(); }

    Geometry* getGeometry(glm::mat4& worldMatrix) override;
    // The node or stage element holding the generator, else the generator.
    qix::Object* getPickedObject() override;

    void accept(ElementVisitor& visitor) override { visitor.visitNodeGenerator(*this); }
    uint32_t getTypeColour() const override;
    bool isProfiled() const override { return true; }
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // The placement shows only in a generator nested in another one: a node
    // or stage element places the generator it holds.
    bool isVariableVisible(const qix::Object* variable) const override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    QIX_CLASS(NodeGenerator, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"3D Generator\""}, {"extension", "\"3dg\""}},
              .members = {{QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}}, {QIX_MEMBER(placement)}})

private:
    HomogeneousTransformGeometry placementTransform;
    qix::Ref<GraphicsRenderer> cachedRenderer;
    DummyGraphicsRenderer dummyRenderer;

    void setPlacementSource(Geometry* base);
};

class ParametricNodeGeneratorClassGenerator;

// A generator of a parametric geometry; "ParametricNodeGenerator(X)" is the
// generator whose geometry is of class X.
class ParametricNodeGenerator : public NodeGenerator
{
public:
    ~ParametricNodeGenerator() override;

    // The geometry of the class the generator's class names in its
    // attribute "geometry", made on first use and kept.
    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // The geometry object; made first when asked to and there is none.
    Geometry* getGeometryObject(bool make);
    // The geometry's parameters are edited through the generator: the
    // geometry hears of their changes before the generator has placed it.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(ParametricNodeGenerator, NodeGenerator, .abstract = true,
              .templates = {{.name = "ParametricNodeGenerator",
                             .create = &qix::makeGenerator<ParametricNodeGeneratorClassGenerator>}})

protected:
    // Called once the geometry object is made.
    virtual void adoptGeometryMembers(Geometry& /*geometry*/) {}

private:
    qix::Ref<Geometry> geometryObject;
};

class ParametricNodeGeneratorClassGenerator : public OneParameterClassGenerator<ParametricNodeGenerator>
{
public:
    using ParametricNodeGeneratorClass = GeneratedClass;
    ParametricNodeGeneratorClassGenerator() : OneParameterClassGenerator("ParametricNodeGenerator", "geometry") {}
};

// A generator that holds its mesh itself, as imported.
class OwnedNodeGenerator : public NodeGenerator
{
public:
    OwnedNodeGenerator();

    OwnedBufferArrayGeometry geometry;

    Geometry* createGeometry(GraphicsRenderer& /*renderer*/) override { return &geometry; }

    QIX_CLASS(OwnedNodeGenerator, NodeGenerator,
              .attributes = {{"friendlyName", "\"Imported Mesh\""}, {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(geometry)}})
};

// A mesh plane in the generator's x-z plane, of the given size, the anchor
// (fractions of width and height) on the origin. The plane geometry's own
// members follow the generator's as members of the generator: they live in
// the geometry object.
class PlaneNodeGenerator : public ParametricNodeGenerator
{
public:
    PlaneNodeGenerator();

    Canvas2dPosition anchor;
    Size2d size;

    glm::mat4 getBaseMatrix() const override;
    bool hasGridPoints() const override { return true; }
    std::vector<NodeGridPoint> getGridPoints(int columns, int rows) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older planes stored a 3D anchor.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    class PlaneNodeGeneratorClass;
    static qix::Class* createPlaneNodeGeneratorClass();

protected:
    void adoptGeometryMembers(Geometry& geometry) override;

    QIX_CLASS(PlaneNodeGenerator, ParametricNodeGenerator, .version = 1,
              .members = {
                  {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(size), .type = "Size2d(PositiveMeters)",
                   .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
