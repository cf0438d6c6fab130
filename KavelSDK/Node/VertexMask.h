#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>

namespace kavel
{
// Weights per vertex of a geometry, composited with other masks.
class VertexMask : public AnnotatedElement
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitVertexMask(*this); }

    QIX_CLASS(VertexMask, AnnotatedElement, .abstract = true)
};

// Every vertex fully in.
class FullVertexMask : public VertexMask
{
public:
    QIX_CLASS(FullVertexMask, VertexMask)
};

// The product of two masks.
class MultiplyVertexMask : public VertexMask
{
public:
    QIX_CLASS(MultiplyVertexMask, VertexMask)
};

// Several masks composited in order.
class CompositeVertexMask : public VertexMask
{
public:
    QIX_CLASS(CompositeVertexMask, VertexMask)
};
} // namespace kavel
