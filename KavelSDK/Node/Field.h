#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>

namespace kavel
{
// The per-particle record that particle systems keep on the graphics card.
class ParticleAttributes : public qix::Object
{
public:
    QIX_CLASS(ParticleAttributes, Object)
};

// A force field acting on the particles of its group.
class Field : public AnnotatedElement
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitField(*this); }

    QIX_CLASS(Field, AnnotatedElement, .abstract = true)
};

// Picks points on a shape from random seeds, for emitters.
class PositionSampler : public AnnotatedElement
{
public:
    QIX_CLASS(PositionSampler, AnnotatedElement, .abstract = true)
};
} // namespace kavel
