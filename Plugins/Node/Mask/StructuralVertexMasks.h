#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Node/VertexMask.h>

#include <Plugins/Node/Mask/GroupVertexMask.kglsl.h>
#include <Plugins/Node/Mask/ReferenceVertexMask.kglsl.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Another mask, found by its referencer in this document or another one,
// seen through the reference's own opacity, inversion and blending mode. The
// target is the referenced mask itself when shared, else a private copy;
// only a private copy takes on the reference's settings, so that a shared
// mask of another document keeps its own.
class ReferenceVertexMask : public ReferenceElement<VertexMask, VertexMask>
{
public:
    qix::WeakPointer<VertexMask> targetMask;

    // The resolved target's check; false without one, also through a cycle.
    bool checkGeometry(Geometry& geometry) override;
    // The target's helpers, not the reference itself.
    void addHelpers(GraphicsRenderer& renderer) override;

    QIX_CLASS(ReferenceVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_ReferenceVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/ReferenceVertexMask.kglsl\""},
                             {"extension", "\"3dmk\""},
                             {"creatableInteractively", "False"},
                             {"canShareReferences", "True"}},
              .members = {{.name = "referencer",
                           .member = static_cast<Referencer<VertexMask> ReferenceVertexMask::*>(
                               &ReferenceVertexMask::referencer),
                           .type = "Referencer(VertexMask)"},
                          {QIX_MEMBER(targetMask), .attributes = {{"internal", "True"}}}})
};

// Its masks composited in order into one value, which the group then
// composites as any mask does.
class GroupVertexMask : public VertexMask
{
public:
    qix::OwnedVector<VertexMask> masks;

    // Whether every active mask accepts the geometry; all of them are asked.
    bool checkGeometry(Geometry& geometry) override;
    // The group, then its active masks.
    void addHelpers(GraphicsRenderer& renderer) override;

    QIX_CLASS(GroupVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_GroupVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/GroupVertexMask.kglsl\""},
                             {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(masks)}})
};
} // namespace kavel
