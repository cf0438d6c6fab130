#include <Plugins/Node/Modifier/Operator/OperatorNodeModifier.h>

#include <graphics/GraphicsEnumerations.h>

#include <limits>

namespace kavel
{
// --- OperatorGeometry --------------------------------------------------------------------------------

bool OperatorGeometry::hasOperatorPrimitives(int32_t geometryType)
{
    Geometry* op = operatorGeometry.get();
    if (op == nullptr)
        return false;
    switch (geometryType)
    {
        case graphics::GeometryType::points: return op->hasProperty(GeometryProperty::points);
        case graphics::GeometryType::lines: return op->hasProperty(GeometryProperty::lines);
        case graphics::GeometryType::linesAdjacency: return op->hasProperty(GeometryProperty::linesAdjacency);
        case graphics::GeometryType::triangles:
        case graphics::GeometryType::trianglesAdjacency: return op->hasProperty(GeometryProperty::triangles);
        default: return false;
    }
}

Geometry* OperatorGeometry::operatorWith(int32_t property)
{
    Geometry* op = operatorGeometry.get();
    return op != nullptr && op->hasProperty(property) ? op : nullptr;
}

bool OperatorGeometry::hasProperty(int32_t property)
{
    return operatorWith(property) != nullptr || DecoratorGeometry::hasProperty(property);
}

void OperatorGeometry::update(graphics::GraphicsContext& context)
{
    Geometry* op = operatorGeometry.get();
    switch (operatorMode.getValue())
    {
        case GeometryOperatorMode::append:
            DecoratorGeometry::update(context);
            if (op != nullptr)
                op->update(context);
            break;
        case GeometryOperatorMode::prepend:
            if (op != nullptr)
                op->update(context);
            DecoratorGeometry::update(context);
            break;
        default:
            if (op != nullptr)
                op->update(context);
            break;
    }
}

bool OperatorGeometry::prepareRender(GraphicsRenderer& renderer, int32_t geometryType, bool flag, juce::String& message)
{
    if (!hasOperatorPrimitives(geometryType))
        return DecoratorGeometry::prepareRender(renderer, geometryType, flag, message);
    Geometry& op = *operatorGeometry.get();
    switch (operatorMode.getValue())
    {
        case GeometryOperatorMode::append:
            DecoratorGeometry::prepareRender(renderer, geometryType, flag, message);
            op.prepareRender(renderer, geometryType, flag, message);
            break;
        case GeometryOperatorMode::prepend:
            op.prepareRender(renderer, geometryType, flag, message);
            DecoratorGeometry::prepareRender(renderer, geometryType, flag, message);
            break;
        default: op.prepareRender(renderer, geometryType, flag, message); break;
    }
    return true;
}

bool OperatorGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (!hasOperatorPrimitives(geometryType))
        return DecoratorGeometry::render(renderer, geometryType, instanceCount);
    Geometry& op = *operatorGeometry.get();
    switch (operatorMode.getValue())
    {
        case GeometryOperatorMode::append:
            DecoratorGeometry::render(renderer, geometryType, instanceCount);
            op.render(renderer, geometryType, instanceCount);
            break;
        case GeometryOperatorMode::prepend:
            op.render(renderer, geometryType, instanceCount);
            DecoratorGeometry::render(renderer, geometryType, instanceCount);
            break;
        default: op.render(renderer, geometryType, instanceCount); break;
    }
    return true;
}

uint64_t OperatorGeometry::combinedCount(int32_t property, uint64_t input, uint64_t (Geometry::*count)())
{
    Geometry* op = operatorWith(property);
    if (op == nullptr)
        return input;
    const uint64_t computed = (op->*count)();
    if (operatorMode.getValue() == GeometryOperatorMode::replace)
        return computed;
    // A count that saturated already (a demultiplied input's) stays so.
    return computed > std::numeric_limits<uint64_t>::max() - input ? std::numeric_limits<uint64_t>::max()
                                                                   : computed + input;
}

uint64_t OperatorGeometry::getNumPoints()
{
    return combinedCount(GeometryProperty::points, DecoratorGeometry::getNumPoints(), &Geometry::getNumPoints);
}

uint64_t OperatorGeometry::getNumLines()
{
    return combinedCount(GeometryProperty::lines, DecoratorGeometry::getNumLines(), &Geometry::getNumLines);
}

uint64_t OperatorGeometry::getNumTriangles()
{
    return combinedCount(GeometryProperty::triangles, DecoratorGeometry::getNumTriangles(), &Geometry::getNumTriangles);
}

bool OperatorGeometry::isComputed(int32_t geometryType)
{
    if (!hasOperatorPrimitives(geometryType))
        return DecoratorGeometry::isComputed(geometryType);
    const bool computed = operatorGeometry.get()->isComputed(geometryType);
    if (operatorMode.getValue() == GeometryOperatorMode::replace)
        return computed;
    return DecoratorGeometry::isComputed(geometryType) && computed;
}

// --- OperatorNodeModifier ----------------------------------------------------------------------------

OperatorNodeModifier::OperatorNodeModifier()
{
    outputGeometry.setOwner(this);
    // The mode is shown as the modifier's own variable: its changes reach the
    // modifier as its own.
    outputGeometry.operatorMode.setOwner(this);
}

// The pointers go quietly: what they point at may be gone already, and the
// modifier is no longer there to be told.
OperatorNodeModifier::~OperatorNodeModifier()
{
    outputGeometry.operatorGeometry.set(nullptr, false);
    outputGeometry.geometry.set(nullptr, false);
}

void OperatorNodeModifier::update(const FrameInformation& frame)
{
    if (&frame != &frameInformation)
        frame.copyTo(frameInformation);
    recomputeRequested = true;
    NodeModifier::update(frame);
}

Geometry* OperatorNodeModifier::applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask)
{
    if (recomputeRequested)
    {
        recomputeRequested = false;
        outputGeometry.operatorGeometry.set(computeOperatorGeometry(renderer, geometry, inputMask), true);
    }
    if (outputGeometry.operatorGeometry.get() == nullptr)
        return nullptr;
    outputGeometry.geometry.set(&geometry, true);
    return &outputGeometry;
}

// --- OperatorNodeModifierClass -----------------------------------------------------------------------

int OperatorNodeModifierClass::getOperatorModeIndex() const
{
    // The one own variable comes last.
    return getNumVariables() - 1;
}

qix::Object* OperatorNodeModifierClass::getVariable(qix::Object* instance, int index) const
{
    if (index >= 0 && index == getOperatorModeIndex())
        return instance != nullptr ? &static_cast<OperatorNodeModifier*>(instance)->getOutputGeometry().operatorMode
                                   : nullptr;
    return qix::DeclaredClass<OperatorNodeModifier>::getVariable(instance, index);
}

bool OperatorNodeModifierClass::isVariableAtFixedPlace(int index) const
{
    return (index >= 0 && index == getOperatorModeIndex())
           || qix::DeclaredClass<OperatorNodeModifier>::isVariableAtFixedPlace(index);
}
} // namespace kavel
