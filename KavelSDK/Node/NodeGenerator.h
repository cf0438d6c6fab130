#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Node/NodeClassGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/Placement3d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// Produces the geometry of a node, passed through its modifiers and placed
// by its own placement when it has one.
class NodeGenerator : public AnnotatedElement, public GeometryBasedHitTestable
{
public:
    qix::OwnedVector<NodeModifier> modifiers;
    qix::OwnedPointer<Placement3d> placement;

    void accept(ElementVisitor& visitor) override { visitor.visitNodeGenerator(*this); }
    Geometry* getGeometry(glm::mat4& /*worldMatrix*/) override { return nullptr; }

    QIX_CLASS(NodeGenerator, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"3D Generator\""}, {"extension", "\"3dg\""}},
              .members = {{QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}}, {QIX_MEMBER(placement)}})
};

class ParametricNodeGeneratorClassGenerator;

// A generator of a parametric geometry; "ParametricNodeGenerator(X)" is the
// generator whose geometry is of class X.
class ParametricNodeGenerator : public NodeGenerator
{
public:
    QIX_CLASS(ParametricNodeGenerator, NodeGenerator, .abstract = true,
              .templates = {{.name = "ParametricNodeGenerator",
                             .create = &qix::makeGenerator<ParametricNodeGeneratorClassGenerator>}})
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
    QIX_CLASS(OwnedNodeGenerator, NodeGenerator)
};

// A mesh plane.
class PlaneNodeGenerator : public ParametricNodeGenerator
{
public:
    class PlaneNodeGeneratorClass;
    static qix::Class* createPlaneNodeGeneratorClass();

    QIX_CLASS(PlaneNodeGenerator, ParametricNodeGenerator, .version = 1)
};
} // namespace kavel
