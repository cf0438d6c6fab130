#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Node/Field.kglsl.h>
#include <KavelSDK/Node/ParticleAttributes.kglsl.h>
#include <KavelSDK/Node/PositionSampler.kglsl.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

namespace qix
{
class ObjectSelection;
}

namespace kavel
{
class GraphicsRenderer;

// The per-particle record that particle systems keep on the graphics card.
class ParticleAttributes : public qix::Object
{
public:
    QIX_CLASS(ParticleAttributes, Object,
              .attributes = {{"shaderSourceCode", shadersource::Node_ParticleAttributes},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/ParticleAttributes.kglsl\""}})
};

// A force field acting on the particles of its group, as strongly as its
// masks weigh each particle. It is its own shader object.
class Field : public AnnotatedElement
{
public:
    qix::Percentage intensity{1.0};
    qix::OwnedVector<VertexMask> masks;

    // Before each simulation step of a particle system the field acts in.
    virtual void prepareSimulation() {}
    // Hands the field to the renderer's helpers.
    virtual void addHelpers(GraphicsRenderer& renderer);

    void accept(ElementVisitor& visitor) override { visitor.visitField(*this); }

    QIX_CLASS(Field, AnnotatedElement, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_Field},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/Field.kglsl\""},
                             {"extension", "\"3df\""},
                             {"mainValue", "\"intensity\""}},
              .members = {{QIX_MEMBER(intensity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(masks)}})
};

// Picks points on a shape from random seeds, for emitters.
class PositionSampler : public AnnotatedElement
{
public:
    QIX_CLASS(PositionSampler, AnnotatedElement, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_PositionSampler},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/PositionSampler.kglsl\""}})
};

// Adds to the selection, once each, the active fields of the "fields" members
// of the element and of its element ancestors, nearest first, each prepared
// for the simulation step as it is met.
void collectFields(Element& element, qix::ObjectSelection& selection);
} // namespace kavel
