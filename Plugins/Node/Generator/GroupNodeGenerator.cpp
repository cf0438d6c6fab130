#include <Plugins/Node/Generator/GroupNodeGenerator.h>

namespace kavel
{
GroupNodeGenerator::GroupNodeGenerator()
{
    group.setOwner(this);
}

GroupNodeGenerator::~GroupNodeGenerator()
{
    // The placement transform points at the group, which goes first.
    getPlacementTransform().geometry.set(nullptr, false);
    group.setGeometries({});
    shownParts.clear();
}

Geometry* GroupNodeGenerator::createGeometry(GraphicsRenderer& renderer)
{
    parts.clear();
    parts.reserve(static_cast<size_t>(generators.size()));
    for (int i = 0; i < generators.size(); ++i)
    {
        NodeGenerator* child = generators.getElement(i);
        if (child == nullptr || child->activation.getValue() != qix::ActivationState::active)
            continue;
        if (Geometry* final = child->computeGeometry(renderer))
            parts.push_back(final);
    }
    // The same parts frame after frame: the group's list, whose entries
    // observe their geometries, is set anew only when they change (or when
    // one of them went, which the list notices).
    if (parts != shownParts || group.getNumGeometries() != static_cast<int>(parts.size()))
    {
        group.setGeometries(parts);
        shownParts = parts;
    }
    return &group;
}

void GroupNodeGenerator::addHelpers(GraphicsRenderer& renderer)
{
    NodeGenerator::addHelpers(renderer);
    for (int i = 0; i < generators.size(); ++i)
        if (NodeGenerator* child = generators.getElement(i))
            renderer.addHelper(*child);
}

bool GroupNodeGenerator::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    for (int i = 0; i < generators.size(); ++i)
        if (NodeGenerator* child = generators.getElement(i); child != nullptr && child->rayHitTest(ray, hitPosition))
            return true;
    return false;
}

BoundingBox GroupNodeGenerator::getBoundingBox()
{
    if (generators.size() == 0)
        return BoundingBox::zero();
    BoundingBox box = BoundingBox::empty();
    for (int i = 0; i < generators.size(); ++i)
        if (NodeGenerator* child = generators.getElement(i))
            box.extend(child->getBoundingBox());
    return box;
}

BoundingSphere GroupNodeGenerator::getBoundingSphere()
{
    if (generators.size() == 0)
        return BoundingSphere::zero();
    if (generators.size() == 1)
    {
        NodeGenerator* only = generators.getElement(0);
        return only != nullptr ? only->getBoundingSphere() : BoundingSphere::zero();
    }
    // Grown from a sphere without volume, so that the origin counts only
    // when a child reaches it.
    BoundingSphere sphere = BoundingSphere::withoutVolume();
    for (int i = 0; i < generators.size(); ++i)
        if (NodeGenerator* child = generators.getElement(i))
            sphere.merge(child->getBoundingSphere());
    return sphere.hasVolume() ? sphere : BoundingSphere::zero();
}
} // namespace kavel
