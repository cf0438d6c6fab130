#include <Plugins/Layer/Placement/BezierControlPoints.h>

#include <qix/core/ScopedAssignment.h>

namespace kavel
{
// --- ObjectGrid2dVector --------------------------------------------------------------------------------

ObjectGrid2dVector::ObjectGrid2dVector()
{
    setFlag(PropagateChildrenChanges);
}

qix::ClassGenerator* ObjectGrid2dVector::createGenerator()
{
    return new ObjectGrid2dVectorClassGenerator();
}

void ObjectGrid2dVector::copyTo(qix::Object& target) const
{
    auto* destination = castTo<ObjectGrid2dVector>(&target);
    if (destination == nullptr || destination == this)
        return;
    propagateClassTo(*destination);
    destination->setGridSize(gridWidth, gridHeight);
    destination->resize(size(), true);
    for (int i = 0; i < size(); ++i)
    {
        const qix::Object* source = getElement(i);
        qix::Object* existing = destination->ObjectOwnedVector::getElement(i);
        if (source == nullptr)
            continue;
        // An element of another class (or none) cannot take the copy: a
        // clone of the source stands in for it.
        if (existing == nullptr || existing->getClass() != source->getClass())
        {
            qix::Object* copy = source->clone();
            destination->insert(i, copy, false, false);
            destination->removeAt(i + 1, true);
            continue;
        }
        source->copyTo(*existing);
    }
}

juce::String ObjectGrid2dVector::getElementLabel(int index) const
{
    if (gridWidth == 0 || index < 0)
        return ObjectOwnedVector::getElementLabel(index);
    const auto at = static_cast<uint32_t>(index);
    return "Point " + juce::String(at % gridWidth + 1) + " - " + juce::String(at / gridWidth + 1);
}

// --- Canvas2dTangent -----------------------------------------------------------------------------------

void Canvas2dTangent::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    // Inside a batch (a load, a copy, the rule's own writes) the two vectors
    // are taken as they come.
    if (!linked.getValue() || hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment batch(*this);
    if (variable == &positive)
        negative.setPoint(-positive.getPoint(), true);
    else if (variable == &negative)
        positive.setPoint(-negative.getPoint(), true);
    else if (variable == &linked)
    {
        const glm::vec2 half = (positive.getPoint() - negative.getPoint()) * 0.5f;
        positive.setPoint(half, true);
        negative.setPoint(-half, true);
    }
}

qix::Object* Canvas2dTangent::getNumericComponent(int index) const
{
    if (index < 0 || index >= 4)
        return nullptr;
    return index < 2 ? positive.getNumericComponent(index) : negative.getNumericComponent(index - 2);
}

// --- PointWithTangents2d -------------------------------------------------------------------------------

qix::Object* PointWithTangents2d::getNumericComponent(int index) const
{
    if (index < 0 || index >= 10)
        return nullptr;
    if (index < 2)
        return Canvas2dPosition::getNumericComponent(index);
    return index < 6 ? horizontal.getNumericComponent(index - 2) : vertical.getNumericComponent(index - 6);
}
} // namespace kavel
