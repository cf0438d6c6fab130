#pragma once

#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// The 3D layer of a scene: a generator's geometry, placed, and the users
// that draw it.
class Node : public Renderable
{
public:
    Node();

    qix::OwnedPointer<NodeGenerator> generator;
    qix::OwnedPointer<Placement3d> placement;
    qix::OwnedVector<NodeUser> users;

    void accept(ElementVisitor& visitor) override { visitor.visitNode(*this); }

    QIX_CLASS(Node, Renderable,
              .attributes = {{"friendlyName", "\"3D Layer\""},
                             {"mainValue", "\"generator\""},
                             {"mainParameterObject", "\"generator\""},
                             {"canHavePresets", "False"}},
              .members = {
                  {QIX_MEMBER(generator)},
                  {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"}}},
                  {QIX_MEMBER(users)}})
};
} // namespace kavel
