#pragma once

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectOwnedVector.h>

#include <vector>

namespace kavel
{
// Shows the final geometries of its active child generators (each through
// its own placement and modifiers) as one group geometry, which it does not
// own. Picking and bounds take every child, active or not, and leave the
// group's own placement out.
class GroupNodeGenerator : public NodeGenerator
{
public:
    GroupNodeGenerator();
    ~GroupNodeGenerator() override;

    qix::OwnedVector<NodeGenerator> generators;

    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // The generator's own helpers, then every child, in order.
    void addHelpers(GraphicsRenderer& renderer) override;

    // The first child, in order, that the ray hits.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    // Both corners at the origin without children.
    BoundingBox getBoundingBox() override;
    // The zero sphere without children; the child's own sphere with one.
    BoundingSphere getBoundingSphere() override;

    SelectionGroupGeometry& getGroupGeometry() noexcept { return group; }

    QIX_CLASS(GroupNodeGenerator, NodeGenerator, .members = {{QIX_MEMBER(generators)}})

private:
    SelectionGroupGeometry group;
    // This frame's parts, and those the group holds: kept between frames.
    std::vector<Geometry*> parts;
    std::vector<Geometry*> shownParts;
};
} // namespace kavel
